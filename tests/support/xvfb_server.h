// A private X server (Xvfb) for tests that capture the screen: started once per test process on a free
// display number, which DISPLAY then names; stopped at the end.
#pragma once

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace testing_support {

class XvfbServer : public testing::Environment {
 public:
  void SetUp() override {
    int displayPipe[2];
    if (pipe(displayPipe) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(displayPipe[0]);
      std::string fd = std::to_string(displayPipe[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
             static_cast<char*>(nullptr));
      _exit(127);
    }
    close(displayPipe[1]);
    char number[16] = {};
    ssize_t got = read(displayPipe[0], number, sizeof number - 1);  // written once the server is ready
    close(displayPipe[0]);
    if (got <= 0) return;
    std::string display(number);
    display.erase(display.find_last_not_of("\n ") + 1);
    setenv("DISPLAY", (":" + display).c_str(), 1);
    running_ = true;
  }
  void TearDown() override {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  static bool Running() { return running_; }

 private:
  pid_t pid_ = -1;
  static inline bool running_ = false;
};

}  // namespace testing_support
