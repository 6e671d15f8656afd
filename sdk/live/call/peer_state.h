// A user's state as its engine sends it to the others about once a second, as a binary message on its
// data channel: its mutes, the users whose data it receives, how much of their video it lost, how long
// that waited on the way and how much more it jittered than when the way was calm. The format is
// written down in docs/channels.md ("The state message"): a prefix that names it, a version, then
// fixed fields, so that any client can recognise, read or ignore it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "quelvo/rtc_base.h"

namespace quelvo::live {

// How often a user sends its state.
constexpr unsigned kStateIntervalMs = 1000;

// What a user tells of one user whose data it receives. Each figure is told only with the ones before
// it (a sender of an earlier revision tells fewer), and for every listed user or for none.
struct Receipt {
  rtc::uid_t uid = 0;
  // The share of its video packets lost since the previous state message (0 to 255/256: it travels
  // in 256ths, as RTCP counts it).
  std::optional<double> videoLoss;
  // How long its video waited in queues on the way in the last second, in ms (up to 1020: it travels
  // in steps of 4 ms).
  std::optional<double> videoQueueMs;
  // How far its video's arrival jitter is above the lowest of the last minute, in ms (up to 255): a
  // link nearing full spreads the packets out before a queue stays.
  std::optional<double> videoJitterRiseMs;

  bool operator==(const Receipt&) const = default;
};

struct PeerState {
  bool audioMuted = false;
  bool videoMuted = false;
  std::vector<Receipt> receiving;
};

std::string WritePeerState(const PeerState& state);
// Nothing when the bytes are not a state message of a version this engine reads. Bits and bytes a
// later revision adds (after the known fields) are ignored; uid 0 in the list is skipped, with what is
// told of it.
std::optional<PeerState> ReadPeerState(const std::string& bytes);

}  // namespace quelvo::live
