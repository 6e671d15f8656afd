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

struct PeerState {
  bool audioMuted = false;
  bool videoMuted = false;
  std::vector<rtc::uid_t> receiving;
  // For each user in receiving, in the same order: the share of its video packets lost since the
  // previous state message, in 256ths (as RTCP counts it). Empty when the sender did not tell.
  std::vector<std::uint8_t> videoLost;
  // For each user in receiving, in the same order: how long its video waited in queues on the way in
  // the last second, in kQueueUnitMs (at most 255). Told only with the losses; empty when not told.
  std::vector<std::uint8_t> videoQueue;
  // For each user in receiving, in the same order: how far its video's arrival jitter is above the
  // lowest of the last minute, in ms (at most 255): a link nearing full spreads the packets out
  // before a queue stays. Told only with the queues; empty when not told.
  std::vector<std::uint8_t> videoJitterRise;
};

constexpr int kQueueUnitMs = 4;

std::string WritePeerState(const PeerState& state);
// Nothing when the bytes are not a state message of a version this engine reads. Bits and bytes a
// later revision adds (after the known fields) are ignored; uid 0 in the list is skipped, with what is
// told of it.
std::optional<PeerState> ReadPeerState(const std::string& bytes);

}  // namespace quelvo::live
