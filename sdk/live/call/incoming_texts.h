// Bounds on the chat texts one user sends us: at most rtc::MAX_STREAM_MESSAGE_LENGTH bytes each (what
// an engine can send) and at most kPerSecond in any second, so that a peer cannot flood the program
// with texts. What is dropped is counted, for the log.
#pragma once

#include <cstddef>
#include <cstdint>

#include "live/call/per_second_bound.h"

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
  PerSecondBound perSecond_{kPerSecond};
  int tooLong_ = 0;
};

}  // namespace quelvo::live
