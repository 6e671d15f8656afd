// The channel server for tests: server/start (Janus) on a port of the test's own network namespace,
// which the test runs inside (server/netns). Can be stopped and started again, as a server restart.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace testing_support {

class JanusServer {
 public:
  explicit JanusServer(int port = 8188) : port_(port) {}
  ~JanusServer() { stop(); }

  // True when the server accepts connections, within 30 s: Janus can take several seconds to listen
  // on a loaded machine.
  bool start() {
    pid_ = fork();
    if (pid_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      setenv("QUELVO_SERVER_PORT", std::to_string(port_).c_str(), 1);
      setenv("QUELVO_SERVER_DEBUG", "2", 1);
      execl("/bin/bash", "bash", QUELVO_SERVER_START, static_cast<char*>(nullptr));
      _exit(127);
    }
    for (int i = 0; i < 1200; ++i) {
      if (accepts()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return false;
  }
  void stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  std::string url() const { return "ws://127.0.0.1:" + std::to_string(port_); }
  // Set by server/netns: the only address media may use in the test's namespace.
  static std::string IceAddress() {
    const char* address = std::getenv("QUELVO_ICE_ADDRESS");
    return address ? address : "";
  }

 private:
  bool accepts() const {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port_));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return ok;
  }

  int port_;
  pid_t pid_ = -1;
};

}  // namespace testing_support
