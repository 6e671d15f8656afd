/*
 * Checks a text's length before its rate, and counts refusals until takeDropped collects them.
 */
#include "live/call/incoming_texts.h"

#include <utility>

#include "quelvo/rtc_engine.h"

namespace quelvo::live {

bool IncomingTexts::take(std::size_t length, std::int64_t nowUs) {
  if (length > rtc::MAX_STREAM_MESSAGE_LENGTH) {
    ++tooLong_;
    return false;
  }
  // Overlong texts never get here, so they use up none of the rate allowance.
  return perSecond_.take(nowUs);
}

IncomingTexts::Dropped IncomingTexts::takeDropped() { return {std::exchange(tooLong_, 0), perSecond_.takeRefused()}; }

}  // namespace quelvo::live
