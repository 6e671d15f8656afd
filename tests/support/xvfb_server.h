// A private X server (Xvfb) for tests that capture the screen: started once per test process on a
// display number of its own, which DISPLAY then names; stopped at the end.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

// X11 after the rest: it defines names (Status, None) that other headers use.
#include <X11/Xlib.h>

namespace testing_support {

class XvfbServer : public testing::Environment {
 public:
  void SetUp() override {
    // A display number of this process's own: servers that choose the first free number can pick the
    // same one when they start at the same moment in different network namespaces, and the one that
    // ends first then takes the other's socket and lock files with it. Another number is tried when
    // a stale lock holds this one.
    for (int attempt = 0; attempt < 5 && !running_; ++attempt) Start(100 + getpid() % 20000 + attempt * 20011);
  }
  void TearDown() override { Stop(); }
  static bool Running() { return running_; }

 private:
  void Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

  void Start(int displayNumber) {
    int displayPipe[2];
    if (pipe(displayPipe) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      // The server ends with the test process, even one that crashes.
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      close(displayPipe[0]);
      std::string fd = std::to_string(displayPipe[1]);
      std::string display = std::string(":") + std::to_string(displayNumber);
      // -noreset: by default the server resets when its last client leaves, as the check below does,
      // and refuses the next connection while it resets.
      execlp("Xvfb", "Xvfb", display.c_str(), "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten",
             "tcp", "-noreset", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(displayPipe[1]);
    // Written once the server is ready: the number, then a newline in a write of its own. The pipe
    // stays open until the newline has come, or the server's second write fails and it gives up.
    std::string display;
    for (char c;;) {
      ssize_t got = read(displayPipe[0], &c, 1);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0 || c == '\n') break;
      display += c;
    }
    close(displayPipe[0]);
    setenv("DISPLAY", (":" + display).c_str(), 1);
    // Ready by its own word; on a loaded machine the first connection may still take a while.
    Display* connection = nullptr;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!display.empty() && !connection && std::chrono::steady_clock::now() < deadline &&
           waitpid(pid_, nullptr, WNOHANG) != pid_) {
      connection = XOpenDisplay(nullptr);
      if (!connection) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    running_ = connection != nullptr;
    if (connection) {
      XCloseDisplay(connection);
    } else {
      std::fprintf(stderr, "Xvfb on :%d %s\n", displayNumber,
                   display.empty() ? "did not start" : "took no connection within 20 s");
      Stop();
    }
  }

  pid_t pid_ = -1;
  static inline bool running_ = false;
};

}  // namespace testing_support
