/*
 * Appends timestamped lines to a file and starts a new one at the size limit. Messages are
 * formatted on the caller's stack; mutex_ then covers the file, its path and the rotation, so
 * threads can share one log.
 */
#include "engine_log.h"

#include <sys/time.h>

#include <cstdarg>
#include <ctime>

namespace quelvo::sdk {

EngineLog::~EngineLog() {
  if (file_) std::fclose(file_);
}

bool EngineLog::open(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "a");
  if (!file) return false;
  std::lock_guard lock(mutex_);
  if (file_) std::fclose(file_);
  file_ = file;
  path_ = path;
  return true;
}

void EngineLog::write(const char* format, ...) {
  // A longer message is cut to 511 bytes.
  char message[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(message, sizeof message, format, args);
  va_end(args);

  timeval now{};
  gettimeofday(&now, nullptr);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);

  std::lock_guard lock(mutex_);
  if (!file_) return;
  std::fprintf(file_, "%s.%03ld %s\n", stamp, static_cast<long>(now.tv_usec / 1000), message);
  std::fflush(file_);
  rotateIfFull();
}

// Needs mutex_ held and file_ open. If reopening fails, file_ is null and later lines are dropped
// until open() succeeds.
void EngineLog::rotateIfFull() {
  if (std::ftell(file_) < maxBytes_) return;
  std::fclose(file_);
  std::rename(path_.c_str(), (path_ + ".1").c_str());
  file_ = std::fopen(path_.c_str(), "a");
}

}  // namespace quelvo::sdk
