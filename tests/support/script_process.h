// A script of server/ run in a child process for a test or benchmark (a channel server, a proxy),
// with settings of its own in its environment; it ends when the caller does. And whether a local port
// takes connections: that the server in it is up.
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
#include <utility>
#include <vector>

namespace testing_support {

// True when the port of the IPv4 address (127.0.0.1 by default) takes a connection.
inline bool LocalPortAccepts(int port, const char* host = "127.0.0.1") {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  inet_pton(AF_INET, host, &address.sin_addr);
  bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return ok;
}

// Waits up to 30 s (a server can take seconds to listen on a loaded machine) for the port to take
// connections.
inline bool WaitForLocalPort(int port) {
  for (int i = 0; i < 1200; ++i) {
    if (LocalPortAccepts(port)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  return false;
}

class ScriptProcess {
 public:
  using Environment = std::vector<std::pair<std::string, std::string>>;

  ScriptProcess() = default;
  ~ScriptProcess() { stop(); }
  ScriptProcess(const ScriptProcess&) = delete;
  ScriptProcess& operator=(const ScriptProcess&) = delete;

  // Runs bash script with these variables set; quiet: its output goes nowhere.
  void start(const std::string& script, const Environment& environment, bool quiet) {
    std::fflush(nullptr);  // else the child writes out a copy of what is buffered
    pid_ = fork();
    if (pid_ != 0) return;
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (quiet && (!std::freopen("/dev/null", "w", stdout) || !std::freopen("/dev/null", "w", stderr))) _exit(127);
    for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
    execl("/bin/bash", "bash", script.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  // The process the script runs (its first child), 0 when there is none.
  int child() const {
    std::ifstream children("/proc/" + std::to_string(pid_) + "/task/" + std::to_string(pid_) + "/children");
    int pid = 0;
    children >> pid;
    return pid;
  }
  // Ends the script, which ends what it runs; after graceMs its child is killed. signal SIGKILL: the
  // child is killed first, as in a crash.
  void stop(int signal = SIGTERM, int graceMs = 10000) {
    if (pid_ <= 0) return;
    int running = child();
    if (signal == SIGKILL && running) kill(running, SIGKILL);
    kill(pid_, SIGTERM);
    for (int waited = 0; waitpid(pid_, nullptr, WNOHANG) == 0; waited += 10) {
      if (waited >= graceMs) {
        if (running) kill(running, SIGKILL);
        waitpid(pid_, nullptr, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
};

}  // namespace testing_support
