// What the call benchmarks share: the local channel server (server/start) in the benchmark's own
// network namespace, and waiting for a condition.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "quelvo/rtc_engine.h"
#include "support/janus_server.h"

namespace bench {

// The local channel server, quiet, on the default port.
class LocalServer : public testing_support::JanusServer {
 public:
  LocalServer() : JanusServer(8188, true) {}
  // Says so when the server does not start.
  bool start() {
    if (JanusServer::start()) return true;
    std::printf("the channel server did not start\n");
    return false;
  }
};

// Call benchmarks run inside a private network namespace (server/netns), with the synthetic microphone
// and speaker. False when they are not inside one.
inline bool PrepareCallBenchmark() {
  if (!std::getenv("QUELVO_ICE_ADDRESS")) return false;
  setenv("PULSE_SERVER", "unix:/nonexistent", 1);
  return true;
}

// Counts the remote users whose video an engine has decoded.
struct DecodedCount : quelvo::rtc::IRtcEngineEventHandler {
  void onFirstRemoteVideoDecoded(quelvo::rtc::uid_t, int, int, int) override { ++count; }
  std::atomic<int> count{0};
};

// Drops that share of every UDP packet delivered in the namespace (iptables): both legs of every
// stream. 0 ends the dropping. False when iptables failed.
inline bool DropUdp(double percent) {
  if (std::system("iptables -F INPUT") != 0) return false;
  if (percent <= 0) return true;
  std::string rule =
      "iptables -A INPUT -p udp -m statistic --mode random --probability " + std::to_string(percent / 100) + " -j DROP";
  return std::system(rule.c_str()) == 0;
}

inline bool WaitUntil(const std::function<bool()>& done, int seconds) {
  for (int i = 0; i < seconds * 100 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return done();
}

}  // namespace bench
