/*
 * Admits texts through a sliding one-second window of arrival times and tallies the refusals until
 * they are collected.
 */
#include "live/call/incoming_texts.h"

#include "quelvo/rtc_engine.h"

namespace quelvo::live {

bool IncomingTexts::take(std::size_t length, std::int64_t nowUs) {
  if (length > rtc::MAX_STREAM_MESSAGE_LENGTH) {
    ++dropped_.tooLong;
    return false;
  }
  while (!takenUs_.empty() && nowUs - takenUs_.front() >= 1'000'000) takenUs_.pop_front();
  if (takenUs_.size() >= kPerSecond) {
    ++dropped_.tooMany;
    return false;
  }
  // Only taken texts enter the window, so refused ones do not prolong the wait.
  takenUs_.push_back(nowUs);
  return true;
}

IncomingTexts::Dropped IncomingTexts::takeDropped() {
  Dropped dropped = dropped_;
  dropped_ = {};
  return dropped;
}

}  // namespace quelvo::live
