// A private PulseAudio server for tests and benchmarks: its own runtime folder and a null sink
// "quelvo_test" whose monitor hears what is played to it. Every sound client the process starts
// afterwards uses it; it ends with the object, or with the process, even one that crashes.
#pragma once

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace testing_support {

class SoundServer {
 public:
  SoundServer() = default;
  ~SoundServer() { stop(); }
  SoundServer(const SoundServer&) = delete;
  SoundServer& operator=(const SoundServer&) = delete;

  // True when the server takes clients.
  bool start() {
    char folder[] = "/tmp/quelvo-pulse-XXXXXX";
    if (!mkdtemp(folder)) return false;
    runtime_ = folder;
    setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
    setenv("PULSE_RUNTIME_PATH", (runtime_ + "/pulse").c_str(), 1);
    unsetenv("PULSE_SERVER");
    pid_ = fork();
    if (pid_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      execlp("pulseaudio", "pulseaudio", "--daemonize=no", "--exit-idle-time=-1", "-n", "--disallow-exit",
             "--log-target=stderr", "--log-level=0", "--load=module-null-sink sink_name=quelvo_test",
             "--load=module-native-protocol-unix", static_cast<char*>(nullptr));
      _exit(127);
    }
    // Ready when its socket is there.
    std::string socket = runtime_ + "/pulse/native";
    for (int i = 0; i < 100 && access(socket.c_str(), F_OK) != 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return access(socket.c_str(), F_OK) == 0;
  }
  void stop() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
    if (!runtime_.empty()) std::system(("rm -rf '" + runtime_ + "'").c_str());
    runtime_.clear();
  }

 private:
  pid_t pid_ = -1;
  std::string runtime_;
};

}  // namespace testing_support
