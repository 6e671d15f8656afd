// The launch arguments (split at zero bytes, the first being the program's name), checked as the
// program checks them, and the user id read from the third when they are accepted.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/parlune_app.h"
#include "callwindow/launch_uid.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> parts{"QuelvoVideo"};
  std::string current;
  for (std::size_t i = 0; i < size && parts.size() < 8; ++i) {
    if (data[i] == 0) {
      parts.push_back(current);
      current.clear();
    } else {
      current += static_cast<char>(data[i]);
    }
  }
  parts.push_back(current);
  std::vector<const char*> argv;
  for (const std::string& part : parts) argv.push_back(part.c_str());
  argv.push_back(nullptr);
  std::string problem = CParluneApp::ArgumentProblem(static_cast<int>(parts.size()), argv.data());
  if (problem.empty()) ParseLaunchUid(QString::fromUtf8(parts[3]));
  return 0;
}
