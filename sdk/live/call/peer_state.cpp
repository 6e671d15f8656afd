#include "live/call/peer_state.h"

#include <algorithm>
#include <cstdint>

namespace quelvo::live {
namespace {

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
  if (state.videoLost.size() != state.receiving.size()) return bytes;
  for (std::size_t i = 0; i < listed; ++i) bytes += static_cast<char>(state.videoLost[i]);
  if (state.videoQueue.size() == state.receiving.size())
    for (std::size_t i = 0; i < listed; ++i) bytes += static_cast<char>(state.videoQueue[i]);
  return bytes;
}

std::optional<PeerState> ReadPeerState(const std::string& bytes) {
  if (bytes.size() < kHeaderBytes || bytes.compare(0, sizeof kPrefix, kPrefix, sizeof kPrefix) != 0 ||
      static_cast<std::uint8_t>(bytes[4]) != kVersion)
    return std::nullopt;
  auto flags = static_cast<std::uint8_t>(bytes[5]);
  std::size_t listed = GetBigEndian(bytes, 6, 2);
  if (bytes.size() < kHeaderBytes + 4 * listed) return std::nullopt;
  PeerState state{(flags & kAudioMuted) != 0, (flags & kVideoMuted) != 0, {}, {}, {}};
  // The losses, then the queues, came later than the list: a sender may not tell them.
  std::size_t lossAt = kHeaderBytes + 4 * listed, queueAt = lossAt + listed;
  bool toldLoss = bytes.size() >= lossAt + listed, toldQueue = bytes.size() >= queueAt + listed;
  for (std::size_t i = 0; i < listed; ++i) {
    rtc::uid_t uid = GetBigEndian(bytes, kHeaderBytes + 4 * i, 4);
    if (!uid) continue;
    state.receiving.push_back(uid);
    if (toldLoss) state.videoLost.push_back(static_cast<std::uint8_t>(bytes[lossAt + i]));
    if (toldQueue) state.videoQueue.push_back(static_cast<std::uint8_t>(bytes[queueAt + i]));
  }
  return state;
}

}  // namespace quelvo::live
