// A participant in a process of its own (tools/channel_peer): what the benchmark's own process holds
// and spends is then only its own participants'. Destroying it ends the process as the call window
// ends its own after the hang-up: it leaves the channel and exits (killed if it has not within 10 s).
#pragma once

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "quelvo/rtc_base.h"

namespace bench {

class PeerProcess {
 public:
  // profile: the video profile it sends, by number ("0": 160 x 120); empty: 640 x 480.
  PeerProcess(const std::string& channel, quelvo::rtc::uid_t uid, const std::string& appId,
              const std::string& profile = "") {
    std::string number = std::to_string(uid);
    std::fflush(nullptr);  // else the child writes out a copy of what is buffered
    pid_ = fork();
    if (pid_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (!std::freopen("/dev/null", "w", stdout) || !std::freopen("/dev/null", "w", stderr)) _exit(127);
      if (!profile.empty()) setenv("QUELVO_PEER_PROFILE", profile.c_str(), 1);
      execl(QUELVO_CHANNEL_PEER, "channel_peer", channel.c_str(), number.c_str(), appId.c_str(),
            static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~PeerProcess() {
    end();
    for (int waited = 0; waited < 1000 && !ended(); ++waited) usleep(10000);
    if (ended()) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  // Asks it to leave and exit, without waiting.
  void end() {
    if (!exited_) kill(pid_, SIGTERM);
  }
  bool ended() {
    exited_ = exited_ || waitpid(pid_, nullptr, WNOHANG) == pid_;
    return exited_;
  }
  PeerProcess(const PeerProcess&) = delete;
  PeerProcess& operator=(const PeerProcess&) = delete;

 private:
  pid_t pid_;
  bool exited_ = false;
};

}  // namespace bench
