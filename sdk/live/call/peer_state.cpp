#include "live/call/peer_state.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>

namespace quelvo::live {
namespace {

constexpr char kPrefix[] = {'Q', 'V', 'S', 'T'};
constexpr std::uint8_t kVersion = 1;
constexpr std::uint8_t kAudioMuted = 1, kVideoMuted = 2;
constexpr std::size_t kHeaderBytes = sizeof kPrefix + 4;  // prefix, version, flags, count (16 bits)
constexpr std::size_t kMaxListed = 0xffff;
constexpr double kQueueUnitMs = 4;

// The figures of a receipt after the list, in their order on the wire, each a byte per listed user.
struct Figure {
  std::optional<double> Receipt::*field;
  double unit;  // what one step of the byte is
};
constexpr Figure kFigures[] = {
    {&Receipt::videoLoss, 1.0 / 256},
    {&Receipt::videoQueueMs, kQueueUnitMs},
    {&Receipt::videoJitterRiseMs, 1},
};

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
  auto begin = state.receiving.begin(), end = begin + static_cast<std::ptrdiff_t>(listed);
  PutBigEndian(bytes, static_cast<std::uint32_t>(listed), 2);
  for (auto receipt = begin; receipt != end; ++receipt) PutBigEndian(bytes, receipt->uid, 4);
  // Each figure is told only with the ones before it: a reader finds it by its place.
  for (const Figure& figure : kFigures) {
    if (!std::all_of(begin, end, [&](const Receipt& receipt) { return (receipt.*figure.field).has_value(); })) break;
    for (auto receipt = begin; receipt != end; ++receipt) {
      double steps = std::clamp(*((*receipt).*figure.field) / figure.unit, 0.0, 255.0);
      bytes += static_cast<char>(static_cast<std::uint8_t>(steps));
    }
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
  PeerState state{(flags & kAudioMuted) != 0, (flags & kVideoMuted) != 0, {}};
  // The figures came later than the list, in their order: a sender may not tell them.
  std::size_t firstAt = kHeaderBytes + 4 * listed;
  for (std::size_t i = 0; i < listed; ++i) {
    Receipt receipt;
    receipt.uid = GetBigEndian(bytes, kHeaderBytes + 4 * i, 4);
    if (!receipt.uid) continue;
    for (std::size_t f = 0; f < std::size(kFigures); ++f) {
      std::size_t at = firstAt + f * listed;
      if (bytes.size() < at + listed) break;
      receipt.*kFigures[f].field = static_cast<std::uint8_t>(bytes[at + i]) * kFigures[f].unit;
    }
    state.receiving.push_back(receipt);
  }
  return state;
}

}  // namespace quelvo::live
