/*
 * Packs a user's state into a byte string and parses it back. Both directions share one layout: an
 * eight-byte header, the uids at four bytes each, then up to three columns with one byte per uid.
 * The reader takes every offset from the header's count, and a message that ends early simply
 * lacks the later columns.
 */
#include "live/call/peer_state.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace quelvo::live {
namespace {

// Single characters rather than a string literal: sizeof must give 4, with no terminating zero.
constexpr char kPrefix[] = {'Q', 'V', 'S', 'T'};
constexpr std::uint8_t kVersion = 1;
constexpr std::uint8_t kAudioMuted = 1, kVideoMuted = 2;
constexpr std::size_t kHeaderBytes = sizeof kPrefix + 4;  // prefix, version, flags, count (16 bits)
constexpr std::size_t kMaxListed = 0xffff;

void PutBigEndian(std::string& to, std::uint32_t value, int bytes) {
  for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8) to += static_cast<char>((value >> shift) & 0xff);
}

std::uint32_t GetBigEndian(const std::string& from, std::size_t at, int bytes) {
  std::uint32_t value = 0;
  // Without the unsigned cast, a byte from 0x80 up would sign-extend where char is signed and
  // spoil the higher bytes.
  for (int i = 0; i < bytes; ++i) value = value << 8 | static_cast<std::uint8_t>(from[at + i]);
  return value;
}

}  // namespace

std::string WritePeerState(const PeerState& state) {
  std::string bytes(kPrefix, sizeof kPrefix);
  bytes += static_cast<char>(kVersion);
  bytes += static_cast<char>((state.audioMuted ? kAudioMuted : 0) | (state.videoMuted ? kVideoMuted : 0));
  std::size_t listed = std::min(state.receiving.size(), kMaxListed);
  PutBigEndian(bytes, static_cast<std::uint32_t>(listed), 2);
  for (std::size_t i = 0; i < listed; ++i) PutBigEndian(bytes, state.receiving[i], 4);
  // Each field is told only with the ones before it: a reader finds it by its place.
  for (const auto* field : {&state.videoLost, &state.videoQueue, &state.videoJitterRise}) {
    // A column that doesn't match the list ends the message, as the next one would be read in its
    // place.
    if (field->size() != state.receiving.size()) break;
    for (std::size_t i = 0; i < listed; ++i) bytes += static_cast<char>((*field)[i]);
  }
  return bytes;
}

std::optional<PeerState> ReadPeerState(const std::string& bytes) {
  if (bytes.size() < kHeaderBytes || bytes.compare(0, sizeof kPrefix, kPrefix, sizeof kPrefix) != 0 ||
      static_cast<std::uint8_t>(bytes[4]) != kVersion)
    return std::nullopt;
  auto flags = static_cast<std::uint8_t>(bytes[5]);
  std::size_t listed = GetBigEndian(bytes, 6, 2);
  if (bytes.size() < kHeaderBytes + 4 * listed) return std::nullopt;
  PeerState state{(flags & kAudioMuted) != 0, (flags & kVideoMuted) != 0, {}, {}, {}, {}};
  // The losses, the queues and the jitter rises came later than the list, in that order: a sender may
  // not tell them.
  std::vector<std::uint8_t>* fields[] = {&state.videoLost, &state.videoQueue, &state.videoJitterRise};
  std::size_t firstAt = kHeaderBytes + 4 * listed;
  for (std::size_t i = 0; i < listed; ++i) {
    rtc::uid_t uid = GetBigEndian(bytes, kHeaderBytes + 4 * i, 4);
    if (!uid) continue;
    state.receiving.push_back(uid);
    for (std::size_t f = 0; f < std::size(fields); ++f) {
      std::size_t at = firstAt + f * listed;
      // With 2 users listed the columns start at bytes 16, 18 and 20; one cut short is left out
      // whole. Indexing by i, the sender's position, keeps values with their uid after a skipped
      // 0.
      if (bytes.size() >= at + listed) fields[f]->push_back(static_cast<std::uint8_t>(bytes[at + i]));
    }
  }
  return state;
}

}  // namespace quelvo::live
