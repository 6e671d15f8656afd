#include "app/app_id_source.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// Longer than any id the program takes, so that a longer one is refused rather than cut.
constexpr std::size_t kMostBytesRead = 4096;

std::optional<std::string> FromDescriptor(const char* named, std::string& problem) {
  char* end = nullptr;
  errno = 0;
  long fd = std::strtol(named, &end, 10);
  if (errno || end == named || *end || fd < 0 || fd > 0x7fffffff) {
    problem = "QUELVO_APPID_FD is not a file descriptor";
    return std::nullopt;
  }
  std::string id;
  char buffer[256];
  ssize_t n = 0;
  while (id.size() < kMostBytesRead && id.find('\n') == std::string::npos &&
         ((n = read(static_cast<int>(fd), buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)))
    if (n > 0) id.append(buffer, static_cast<std::size_t>(n));
  bool failed = n < 0;
  close(static_cast<int>(fd));
  if (failed) {
    problem = "APPID cannot be read from QUELVO_APPID_FD";
    return std::nullopt;
  }
  return id.substr(0, id.find('\n'));
}

}  // namespace

std::optional<std::string> TakeApplicationId(char* argument, std::string& problem) {
  if (std::strcmp(argument, "-") != 0) {
    std::string id = argument;
    // Volatile: the wipe is the point, though nothing reads the bytes again.
    for (volatile char* byte = argument; *byte; ++byte) *byte = '\0';
    return id;
  }
  // Neither stays in the environment, for nothing the program starts to inherit.
  const char* fd = std::getenv("QUELVO_APPID_FD");
  const char* id = std::getenv("QUELVO_APPID");
  std::optional<std::string> named = fd ? std::optional<std::string>(fd) : std::nullopt;
  std::optional<std::string> given = id ? std::optional<std::string>(id) : std::nullopt;
  unsetenv("QUELVO_APPID_FD");
  unsetenv("QUELVO_APPID");
  if (named) return FromDescriptor(named->c_str(), problem);
  if (given) return given;
  problem = "APPID is \"-\", and neither QUELVO_APPID_FD nor QUELVO_APPID gives it";
  return std::nullopt;
}
