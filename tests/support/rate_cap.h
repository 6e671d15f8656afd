// A slow link for one participant inside a private network namespace (server/netns): the participant
// sends and receives media from an address of its own, and a token bucket (tc tbf, 200 ms of queue)
// caps what leaves that address (its uplink) or what reaches it (its downlink). Media between
// addresses of the namespace travel through its loopback, so the cap sits there. Root only.
// Also a camera's grain for the synthetic pictures: alone they encode into a few dozen kbit/s, which
// no cap would touch.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "quelvo/media.h"

namespace testing_support {

// The capped participant's own address (QUELVO_ICE_ADDRESS for its engine).
constexpr const char* kCappedAddress = "10.201.0.2";

inline bool RunQuietly(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

// Adds the address to the namespace's media link; true when it is there.
inline bool AddCappedAddress() {
  RunQuietly(std::string("ip addr add ") + kCappedAddress + "/24 dev qv0");
  return RunQuietly(std::string("ip -o addr show dev qv0 | grep -q 'inet ") + kCappedAddress + "/'");
}

enum class CapDirection { None, Uplink, Downlink };

// Caps the capped address's traffic in one direction at kbps (None lifts the cap); false when tc
// cannot.
inline bool CapRate(CapDirection direction, int kbps = 600) {
  RunQuietly("tc qdisc del dev lo root");
  if (direction == CapDirection::None) return true;
  const char* match = direction == CapDirection::Uplink ? "src" : "dst";
  return RunQuietly("tc qdisc add dev lo root handle 1: htb default 1") &&
         RunQuietly("tc class add dev lo parent 1: classid 1:1 htb rate 10gbit") &&
         RunQuietly("tc class add dev lo parent 1: classid 1:2 htb rate 10gbit") &&
         RunQuietly("tc qdisc add dev lo parent 1:2 handle 20: tbf rate " + std::to_string(kbps) +
                    "kbit burst 8kb latency 200ms") &&
         RunQuietly(std::string("tc filter add dev lo parent 1: protocol ip u32 match ip ") + match + " " +
                    kCappedAddress + "/32 flowid 1:2");
}

// A capture observer that grains every picture's luma, as a camera's sensor does.
class Grain : public quelvo::media::IVideoFrameObserver {
 public:
  bool onCaptureVideoFrame(VideoFrame& frame) override {
    auto* y = static_cast<std::uint8_t*>(frame.yBuffer);
    std::uint32_t state = seed_.fetch_add(0x9E3779B9u) | 1;
    for (int row = 0; row < frame.height; ++row)
      for (int col = 0; col < frame.width; ++col) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        std::uint8_t& pixel = y[row * frame.yStride + col];
        pixel = static_cast<std::uint8_t>(std::clamp(pixel + static_cast<int>(state % 25) - 12, 16, 235));
      }
    return true;
  }
  bool onRenderVideoFrame(unsigned int, VideoFrame&) override { return true; }

 private:
  std::atomic<std::uint32_t> seed_{1};
};

}  // namespace testing_support
