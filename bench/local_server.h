// What the call benchmarks share: the local channel server (server/start) in the benchmark's own
// network namespace, and waiting for a condition.
#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>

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

inline bool WaitUntil(const std::function<bool()>& done, int seconds) {
  for (int i = 0; i < seconds * 100 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return done();
}

}  // namespace bench
