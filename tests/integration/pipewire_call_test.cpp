// A call on a desktop whose sound server is PipeWire (scripts/pipewire-session, inside server/netns):
// the call window as a process of its own, with the session's speaker and microphone, and a live
// engine in the test with devices of its own, through a real channel server. GStreamer's PipeWire
// elements are the ones both engines take for their devices, as on a stock desktop.
#include <gst/gst.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "integration/participant.h"
#include "support/live_server_test.h"
#include "support/loudness.h"

namespace {

using testing_support::Loudness;
using testing_support::Pactl;
using testing_support::Participant;
using testing_support::SinkLoudness;
using testing_support::Voice;
using testing_support::WaitFor;

constexpr unsigned kWindowUid = 7, kPeerUid = 8;
constexpr double kWindowTone = 440, kPeerTone = 660;
// A tone that reaches the other side: louder than this (dB of full scale) at its own frequency.
constexpr double kHeard = -40;

// The call window, started as a host program starts it, on Qt's offscreen platform; what it writes
// to stderr goes to a file that a failure shows.
class WindowProcess {
 public:
  explicit WindowProcess(const char* channel) : errors_(testing::TempDir() + "/window-" + std::to_string(getpid())) {
    std::fflush(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (!std::freopen(errors_.c_str(), "w", stderr)) _exit(127);
      setenv("QUELVO_ENGINE", "live", 1);
      setenv("QT_QPA_PLATFORM", "offscreen:configfile=" QUELVO_OFFSCREEN_CONFIG, 1);
      execl(QUELVO_EXECUTABLE, "QuelvoVideo", "Call on PipeWire", channel, std::to_string(kWindowUid).c_str(),
            "test-app", static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~WindowProcess() {
    if (pid_ > 0 && running()) kill(pid_, SIGKILL);
    if (pid_ > 0 && status_ < 0) waitpid(pid_, nullptr, 0);
  }
  WindowProcess(const WindowProcess&) = delete;
  WindowProcess& operator=(const WindowProcess&) = delete;

  bool running() {
    if (status_ >= 0) return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) != pid_) return true;
    status_ = status;
    return false;
  }
  // How it ended: "exit N" or "signal N".
  std::string ending() {
    if (running()) return "still running";
    return WIFEXITED(status_) ? "exit " + std::to_string(WEXITSTATUS(status_))
                              : "signal " + std::to_string(WTERMSIG(status_));
  }
  // Asks it to hang up, as a host does; true when it ended within the bound.
  bool hangUp() {
    kill(pid_, SIGTERM);
    return WaitFor([this] { return !running(); }, 15000);
  }
  std::string errors() const {
    std::ostringstream text;
    text << std::ifstream(errors_).rdbuf();
    return text.str();
  }

 private:
  pid_t pid_ = -1;
  int status_ = -1;
  std::string errors_;
};

// One call each: the crash it guards against came within two seconds of publishing, but not always.
class PipeWireCallTest : public testing_support::LiveServerTest, public testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    LiveServerTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    if (!getenv("QUELVO_IN_PIPEWIRE_SESSION"))
      GTEST_SKIP() << "not inside a PipeWire session (scripts/pipewire-session)";
    gst_init(nullptr, nullptr);
    // The participant's own devices, after the session's: the window takes the first of each kind.
    ASSERT_TRUE(Pactl("load-module module-null-sink sink_name=peer_speaker"));
    ASSERT_TRUE(Pactl("load-module module-null-sink sink_name=peer_voice"));
    ASSERT_TRUE(Pactl("load-module module-remap-source master=peer_voice.monitor source_name=peer_microphone"));
  }
};

TEST_P(PipeWireCallTest, TheWindowCallsOnWithSoundBothWaysWhileTheOtherSideChangesMicrophones) {
  Voice windowVoice("audiotestsrc is-live=true freq=440 volume=0.3", "quelvo_voice");
  Voice peerVoice("audiotestsrc is-live=true freq=660 volume=0.3", "peer_voice");
  SinkLoudness windowPlaysPeer("quelvo_speaker", kPeerTone), windowPlaysWindowTone("quelvo_speaker", kWindowTone);
  ASSERT_TRUE(windowVoice.ok() && peerVoice.ok() && windowPlaysPeer.ok() && windowPlaysWindowTone.ok());
  Loudness peerHearsWindow(kWindowUid, kWindowTone);
  Participant peer;
  ASSERT_EQ(peer.useAudioDevice(false, "peer_speaker"), 0);
  ASSERT_EQ(peer.useAudioDevice(true, "peer_microphone"), 0);
  ASSERT_EQ(peer.media()->registerAudioFrameObserver(&peerHearsWindow), 0);
  std::string channel = "pipewire-" + std::to_string(GetParam());
  WindowProcess window(channel.c_str());
  peer.join(channel.c_str(), kPeerUid);

  ASSERT_TRUE(WaitFor([&] { return peerHearsWindow.take().voice > kHeard; }, 30000))
      << "the window's microphone never reached the other side (window: " << window.ending() << ")\n"
      << window.errors();
  ASSERT_TRUE(WaitFor([&] { return windowPlaysPeer.take().voice > kHeard; }, 30000))
      << "the window never played the other side (window: " << window.ending() << ")\n"
      << window.errors();

  // 20 s of call, counted in windows of 2 s: sound in each, both ways, and the window running.
  double quietestSent = 0, quietestReceived = 0;
  for (int second = 2; second <= 20; second += 2) {
    peerHearsWindow.take();
    windowPlaysPeer.take();
    std::this_thread::sleep_for(std::chrono::seconds(2));  // the window counted, not a wait for an event
    ASSERT_TRUE(window.running()) << "the window ended after " << second << " s: " << window.ending() << "\n"
                                  << window.errors();
    double sent = peerHearsWindow.take().voice, received = windowPlaysPeer.take().voice;
    EXPECT_GT(sent, kHeard) << "the window's sound stopped reaching the other side after " << second << " s";
    EXPECT_GT(received, kHeard) << "the window stopped playing the other side after " << second << " s";
    quietestSent = std::min(quietestSent, sent);
    quietestReceived = std::min(quietestReceived, received);
  }
  std::printf(
      "pipewire call: in 20 s the window's tone reached the other side at %.1f dB at the least, the other "
      "side's reached the window's speaker at %.1f dB\n",
      quietestSent, quietestReceived);

  // The other side moves to the window's microphone mid-call: its tone changes in what the window plays.
  ASSERT_EQ(peer.useAudioDevice(true, "quelvo_microphone"), 0);
  EXPECT_TRUE(WaitFor([&] { return windowPlaysWindowTone.take().voice > kHeard; }, 15000))
      << "the new microphone's sound never reached the window\n"
      << peer.log();
  EXPECT_TRUE(WaitFor([&] { return windowPlaysPeer.take().voice < kHeard; }, 15000))
      << "the old microphone is still heard";
  EXPECT_TRUE(window.running()) << window.ending() << "\n" << window.errors();

  EXPECT_TRUE(window.hangUp()) << "the window did not end on SIGTERM";
  EXPECT_EQ(window.ending(), "exit 0") << window.errors();
}

INSTANTIATE_TEST_SUITE_P(ThreeCalls, PipeWireCallTest, testing::Values(1, 2, 3));

}  // namespace
