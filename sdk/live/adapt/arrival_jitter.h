// A received stream's arrival jitter, measured as the jitter buffer measures it (each packet's transit
// against the one before, averaged over the last sixteen or so), but over the packets that come in
// order only. A packet the server had lost on its way in, asked the sender for and passed on later
// comes after packets sent after it, 70 ms or more behind its time: counted, each such packet lifted
// the mean by 9 ms, and at 10 % loss the jitter read 15 to 25 ms on a link whose own jitter was 1 ms.
// Room for three times that jitter is room for nothing: the gap such a packet fills is the resends'
// room's to cover.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>

namespace quelvo::live {

class ArrivalJitter {
 public:
  // A packet this far from the newest is from a sender that started its numbers anew.
  static constexpr int kRestartPackets = 1000;

  explicit ArrivalJitter(int clockRate = 90000) : clockRate_(clockRate) {}

  // Any thread: the packet with this sequence number and RTP time arrived at arrivalUs (a steady clock).
  void arrived(std::int64_t arrivalUs, std::uint16_t sequence, std::uint32_t rtpTime);
  // Any thread: the jitter now, in ms.
  double jitterMs();

 private:
  struct Packet {
    std::int64_t arrivalUs;
    std::uint16_t sequence;
    std::uint32_t rtpTime;
  };
  std::mutex mutex_;
  int clockRate_;
  std::optional<Packet> newest_;
  double jitterUs_ = 0;
};

}  // namespace quelvo::live
