// Bounds on the chat texts one user sends us: at most rtc::MAX_STREAM_MESSAGE_LENGTH bytes each (what
// an engine can send) and at most kPerSecond in any second, so that a peer cannot flood the program
// with texts. What is dropped is counted, for the log.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

namespace quelvo::live {

class IncomingTexts {
 public:
  static constexpr std::size_t kPerSecond = 10;

  // Whether a text of this length, arriving now, is taken.
  bool take(std::size_t length, std::int64_t nowUs);
  // How many were dropped since the last call, and why.
  struct Dropped {
    int tooLong = 0, tooMany = 0;
  };
  Dropped takeDropped();

 private:
  std::deque<std::int64_t> takenUs_;  // the texts taken within the last second
  Dropped dropped_;
};

}  // namespace quelvo::live
