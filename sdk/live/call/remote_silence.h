// When a remote user that went silent is received anew: a new subscription to it, made when its link
// most likely died while ours works.
#pragma once

#include <cstdint>

namespace quelvo::live {

// A user whose states (its data, once a second) stop coming for this long has lost its network, or
// its subscription has failed.
constexpr std::int64_t kSilenceUs = 6'000'000;
// While the user's media still comes, only its data waits: a reliable channel on a lossy link resends
// with pauses that double each time, and a new subscription would stop the media for seconds. Its
// data is waited for this long then.
constexpr std::int64_t kSilenceWithMediaUs = 30'000'000;

// What was last heard of one remote user, in steady microseconds; 0 for never.
struct RemoteHeard {
  std::int64_t stateUs = 0;         // its last state
  std::int64_t mediaUs = 0;         // the last second in which packets of its media came
  std::int64_t receivedAnewUs = 0;  // when its silence last made a new subscription
};

// Whether the user is to be received anew at nowUs, the server having answered us since its last
// state should have come (the way to us works).
bool ReceiveAnew(const RemoteHeard& heard, bool serverAnswers, std::int64_t nowUs);

}  // namespace quelvo::live
