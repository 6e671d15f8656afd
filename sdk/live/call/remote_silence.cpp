#include "live/call/remote_silence.h"

#include <algorithm>

namespace quelvo::live {

bool ReceiveAnew(const RemoteHeard& heard, bool serverAnswers, std::int64_t nowUs) {
  // A user never heard has nothing to have lost; one received anew is given its full time again.
  if (!heard.stateUs || !serverAnswers) return false;
  std::int64_t quietSince = std::max(heard.stateUs, heard.receivedAnewUs);
  bool mediaComes = heard.mediaUs > std::max(heard.receivedAnewUs, nowUs - kSilenceUs);
  return nowUs - quietSince > (mediaComes ? kSilenceWithMediaUs : kSilenceUs);
}

}  // namespace quelvo::live
