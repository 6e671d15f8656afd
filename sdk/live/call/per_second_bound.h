// At most a number of messages from one sender in any second: those beyond are refused, and counted
// for the log.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <utility>

namespace quelvo::live {

class PerSecondBound {
 public:
  explicit PerSecondBound(std::size_t perSecond) : perSecond_(perSecond) {}

  // Whether a message arriving now is taken.
  bool take(std::int64_t nowUs) {
    while (!takenUs_.empty() && nowUs - takenUs_.front() >= 1'000'000) takenUs_.pop_front();
    if (takenUs_.size() >= perSecond_) {
      ++refused_;
      return false;
    }
    takenUs_.push_back(nowUs);
    return true;
  }
  // How many were refused since the last call.
  int takeRefused() { return std::exchange(refused_, 0); }

 private:
  std::size_t perSecond_;
  std::deque<std::int64_t> takenUs_;  // the messages taken within the last second
  int refused_ = 0;
};

}  // namespace quelvo::live
