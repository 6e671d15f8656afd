// The local channel server for tests and benchmarks: server/start (Janus) on a port of the caller's own
// network namespace, which the caller runs inside (server/netns). Can be stopped and started again, as
// a server restart, or killed, as a crash.
#pragma once

#include <signal.h>

#include <cstdlib>
#include <string>

#include "support/script_process.h"

namespace testing_support {

class JanusServer {
 public:
  // A quiet server writes nothing: its banner and log would drown a benchmark's figures. Several
  // servers in one namespace each need a port and media ports of their own (rtpPorts: first-last).
  explicit JanusServer(int port = 8188, bool quiet = false, std::string rtpPorts = "20000-20999")
      : port_(port), quiet_(quiet), rtpPorts_(std::move(rtpPorts)) {}

  // True when the server accepts connections, within 30 s: Janus can take several seconds to listen
  // on a loaded machine.
  bool start() {
    script_.start(QUELVO_SERVER_DIR "/start",
                  {{"QUELVO_SERVER_PORT", std::to_string(port_)},
                   {"QUELVO_RTP_PORTS", rtpPorts_},
                   {"QUELVO_SERVER_DEBUG", quiet_ ? "1" : "2"}},
                  quiet_);
    return WaitForLocalPort(port_);
  }
  // signal: SIGTERM for an orderly end, SIGKILL for a crash of the server. A server with many sessions
  // behind it can take minutes to end in order: it gets 10 seconds.
  void stop(int signal = SIGTERM) { script_.stop(signal); }
  // The Janus process: the start script's child.
  int janusPid() const { return script_.child(); }
  int port() const { return port_; }
  std::string url() const { return "ws://127.0.0.1:" + std::to_string(port_); }
  // Set by server/netns: the only address media may use in the test's namespace.
  static std::string IceAddress() {
    const char* address = std::getenv("QUELVO_ICE_ADDRESS");
    return address ? address : "";
  }

 private:
  int port_;
  bool quiet_;
  std::string rtpPorts_;
  ScriptProcess script_;
};

}  // namespace testing_support
