// The local channel server for tests and benchmarks: server/start (Janus) on a port of the caller's own
// network namespace, which the caller runs inside (server/netns). Can be stopped and started again, as
// a server restart, or killed, as a crash.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

namespace testing_support {

class JanusServer {
 public:
  // A quiet server writes nothing: its banner and log would drown a benchmark's figures.
  explicit JanusServer(int port = 8188, bool quiet = false) : port_(port), quiet_(quiet) {}
  ~JanusServer() { stop(); }

  // True when the server accepts connections, within 30 s: Janus can take several seconds to listen
  // on a loaded machine.
  bool start() {
    std::fflush(nullptr);  // else the child writes out a copy of what is buffered
    pid_ = fork();
    if (pid_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      if (quiet_ && (!std::freopen("/dev/null", "w", stdout) || !std::freopen("/dev/null", "w", stderr))) _exit(127);
      setenv("QUELVO_SERVER_PORT", std::to_string(port_).c_str(), 1);
      setenv("QUELVO_SERVER_DEBUG", quiet_ ? "1" : "2", 1);
      execl("/bin/bash", "bash", QUELVO_SERVER_START, static_cast<char*>(nullptr));
      _exit(127);
    }
    for (int i = 0; i < 1200; ++i) {
      if (accepts()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return false;
  }
  // signal: SIGTERM for an orderly end, SIGKILL for a crash of the server.
  void stop(int signal = SIGTERM) {
    if (pid_ <= 0) return;
    int janus = janusPid();
    if (signal == SIGKILL && janus) kill(janus, SIGKILL);
    kill(pid_, SIGTERM);
    // A server with many sessions behind it can take minutes to end in order: it gets 10 seconds.
    for (int i = 0; i < 1000 && waitpid(pid_, nullptr, WNOHANG) == 0; ++i) {
      if (i == 999 && janus) kill(janus, SIGKILL);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  // The Janus process: the start script's child.
  int janusPid() const {
    std::ifstream children("/proc/" + std::to_string(pid_) + "/task/" + std::to_string(pid_) + "/children");
    int pid = 0;
    children >> pid;
    return pid;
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
  bool quiet_;
  pid_t pid_ = -1;
};

}  // namespace testing_support
