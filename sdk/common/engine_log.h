// The engine log: timestamped lines in a file of bounded size, rotated to "<file>.1" when full.
// Shared by the engine backends; nothing secret is ever written to it.
#pragma once

#include <cstdio>
#include <mutex>
#include <string>

namespace quelvo::sdk {

class EngineLog {
 public:
  explicit EngineLog(long maxBytes = 1 << 20) : maxBytes_(maxBytes) {}
  ~EngineLog();
  EngineLog(const EngineLog&) = delete;
  EngineLog& operator=(const EngineLog&) = delete;

  // Starts writing to path (appending); false when the file cannot be opened (the old file stays).
  bool open(const std::string& path);
  // printf-style; a line without a file goes nowhere.
  void write(const char* format, ...) __attribute__((format(printf, 2, 3)));

 private:
  void rotateIfFull();

  std::mutex mutex_;
  std::FILE* file_ = nullptr;
  std::string path_;
  long maxBytes_;
};

}  // namespace quelvo::sdk
