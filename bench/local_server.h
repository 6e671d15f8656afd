// What the call benchmarks share: the local channel server (server/start) in the benchmark's own
// network namespace, and waiting for a condition.
#pragma once

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

namespace bench {

class LocalServer {
 public:
  ~LocalServer() { stop(); }
  void start() {
    pid_ = fork();
    if (pid_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      // The server's banner and log would drown the figures.
      if (!std::freopen("/dev/null", "w", stdout) || !std::freopen("/dev/null", "w", stderr)) _exit(127);
      setenv("QUELVO_SERVER_DEBUG", "1", 1);
      execl("/bin/bash", "bash", QUELVO_SERVER_START, static_cast<char*>(nullptr));
      _exit(127);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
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

 private:
  pid_t pid_ = -1;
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
