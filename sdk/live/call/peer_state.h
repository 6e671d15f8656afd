// A user's state as its engine sends it to the others about once a second, as a binary message on its
// data channel: a small JSON object with its mutes and the users whose data it receives.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "quelvo/rtc_base.h"

namespace quelvo::live {

struct PeerState {
  bool audioMuted = false;
  bool videoMuted = false;
  std::vector<rtc::uid_t> receiving;
};

std::string WritePeerState(const PeerState& state);
// Nothing when the bytes are not such an object; members that are missing or of another type read
// as their defaults, list entries that are not uids are skipped.
std::optional<PeerState> ReadPeerState(const std::string& bytes);

}  // namespace quelvo::live
