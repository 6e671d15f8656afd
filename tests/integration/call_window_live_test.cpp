// The call window in a live call: the window on the live engine and participants without a window
// (channel_peer, which answers every text, or a live engine in the test) through a real channel
// server, inside a private network namespace (server/netns) on a private X server. The chat, with its
// round trip printed, and sharing a window picked on the screen.
#include <fcntl.h>
#include <gst/gst.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "callwindow/command_ids.h"
#include "callwindow/video_dlg.h"
#include "integration/participant.h"
#include "support/live_server_test.h"
#include "support/pulse_server.h"
#include "support/pump.h"
#include "support/x11_test_main.h"
#include "support/xvfb_server.h"

// X11 after everything else: it defines names (Status, None) that other headers use.
#include "support/coloured_window.h"

namespace {

using testing_support::pumpUntil;

// A participant without a window, as a process of its own; what it prints can be waited for.
class Peer {
 public:
  Peer(const char* channel, unsigned uid) {
    int out[2];
    if (pipe(out) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      dup2(out[1], STDOUT_FILENO);
      execl(QUELVO_CHANNEL_PEER, "channel_peer", channel, std::to_string(uid).c_str(), "test-app",
            static_cast<char*>(nullptr));
      _exit(127);
    }
    close(out[1]);
    output_ = out[0];
    fcntl(output_, F_SETFL, O_NONBLOCK);
  }
  ~Peer() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (output_ >= 0) close(output_);
  }
  // Waits, handling the window's events meanwhile, until the peer has printed text.
  bool WaitFor(const std::string& text, int timeoutMs) {
    return pumpUntil(
        [&] {
          char buffer[4096];
          ssize_t got;
          while ((got = read(output_, buffer, sizeof buffer)) > 0)
            printed_.append(buffer, static_cast<std::size_t>(got));
          return printed_.find(text) != std::string::npos;
        },
        timeoutMs);
  }
  // Stops it dead: its connections stay open, but it answers nothing any more.
  void Freeze() { kill(pid_, SIGSTOP); }

 private:
  pid_t pid_ = -1;
  int output_ = -1;
  std::string printed_;
};

class CallWindowLiveTest : public testing_support::LiveServerTest {
 protected:
  void SetUp() override {
    LiveServerTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    dlg.SetLaunchTitle(u"Chat"_qs);
    dlg.SetLaunchChannel(u"chat"_qs);
    dlg.SetLaunchUid(u"51"_qs);
    dlg.SetLaunchAppId(u"test-app"_qs);
  }

  // Runs the call window; while it runs, check() acts in it, then the call is hung up.
  void RunCall(const std::function<void()>& check) {
    QTimer::singleShot(0, [&] {
      check();
      platform::PostMessage(dlg.GetSafeHwnd(), platform::WM_COMMAND, cmd::HangUp, 0);
    });
    dlg.DoModal();
  }

  // Types text into the chat panel and sends it.
  void Say(const QString& text) {
    QTest::keyClicks(&dlg.ChatPanel().InputBox(), text);
    QTest::keyClick(&dlg.ChatPanel().InputBox(), Qt::Key_Return);
  }
  bool Shows(const QString& line, int timeoutMs = 15000) {
    return pumpUntil([&] { return dlg.ChatPanel().History().Lines().contains(line); }, timeoutMs);
  }

  CVideoDlg dlg;
};

double Percentile(std::vector<double> values, double p) {
  std::sort(values.begin(), values.end());
  return values[static_cast<std::size_t>(p * static_cast<double>(values.size() - 1))];
}

TEST_F(CallWindowLiveTest, TextsGoBackAndForthAndAMissedOneIsMarked) {
  Peer answering("chat", 52);
  RunCall([&] {
    ASSERT_TRUE(pumpUntil([&] { return dlg.Users().PositionOf(52) >= 0; }, 30000)) << "the peer's video never came";
    dlg.OnCommand(cmd::ChatPanel);
    ASSERT_TRUE(dlg.ChatPanel().isVisible());

    QElapsedTimer timer;
    timer.start();
    Say(u"hello"_qs);
    EXPECT_TRUE(Shows(u"me: hello"_qs, 0));
    ASSERT_TRUE(Shows(u"52: 51, I read: hello"_qs)) << "the answer comes back";
    double firstMs = static_cast<double>(timer.nsecsElapsed()) / 1e6;

    // A receiver drops what a sender sends beyond ten texts in any second: each text goes 120 ms after
    // the one before at the earliest, and so does each answer.
    std::vector<double> roundTrips;
    for (int i = 0; i < 100; ++i) {
      QString text = QStringLiteral("text %1").arg(i);
      pumpUntil([&] { return timer.elapsed() >= 120; }, 1000);
      timer.restart();
      Say(text);
      ASSERT_TRUE(Shows(u"52: 51, I read: "_qs + text)) << i;
      roundTrips.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    std::printf(
        "chat round trip, Enter to the answer shown: first %.1f ms; then over 100 texts median %.1f ms, "
        "p99 %.1f ms\n",
        firstMs, Percentile(roundTrips, 0.5), Percentile(roundTrips, 0.99));
    QStringList lines = dlg.ChatPanel().History().Lines();
    EXPECT_EQ(lines.size(), 5) << "older lines were pushed out";
    EXPECT_EQ(lines.front(), u"52: 51, I read: text 99"_qs);

    // A participant that stops as soon as it has joined, before it publishes, takes none of the room's
    // places: the next text does not wait for it (it would wait 5 s and be marked undelivered).
    Peer frozen("chat", 53);
    ASSERT_TRUE(frozen.WaitFor("joined", 30000));
    frozen.Freeze();
    Say(u"anyone there?"_qs);
    EXPECT_TRUE(Shows(u"52: 51, I read: anyone there?"_qs)) << "the others get it";
    EXPECT_TRUE(Shows(u"me: anyone there?"_qs, 0)) << dlg.ChatPanel().History().Lines().join(u'\n').toStdString();
  });
}

TEST_F(CallWindowLiveTest, AWindowPickedOnTheScreenIsWhatTheOthersSee) {
  // Beside the call window, which keeps to the right, so that nothing covers it.
  testing_support::ColouredWindow red(0xFF0000, {.x = 10, .y = 200, .width = 240, .height = 180});
  ASSERT_TRUE(red.shown());
  testing_support::Participant watcher;
  watcher.join("chat", 54);
  RunCall([&] {
    dlg.move(300, 24);
    ASSERT_TRUE(pumpUntil([&] { return dlg.Users().PositionOf(54) >= 0; }, 30000)) << "the watcher's video never came";
    auto view = watcher.watch(51);
    auto seesRed = [&] {
      std::lock_guard lock(view->mutex);
      return view->v > 200 && view->u < 110;
    };
    ASSERT_TRUE(pumpUntil([&] { return view->count() > 5; }, 15000)) << "the window's camera never came";
    EXPECT_FALSE(seesRed());

    dlg.OnCommand(cmd::PickWindow);
    CQVScreenCaptureDlg& picker = dlg.WindowPicker();
    ASSERT_TRUE(pumpUntil([&] { return picker.isVisible(); }));
    QPoint centre = picker.mapFromGlobal(QPoint(130, 290));
    // The test moves the pointer itself: the picker hears of it when the server's motion event comes.
    QTest::mouseMove(&picker, centre);
    ASSERT_TRUE(pumpUntil([&] { return picker.HoveredWindow() == red.id(); }, 15000)) << picker.HoveredWindow();
    QTest::mouseDClick(&picker, Qt::LeftButton, Qt::NoModifier, centre);
    EXPECT_FALSE(picker.isVisible());
    EXPECT_EQ(dlg.ToolbarButton(layout::kShare).GetStateOverride(), CQVButton::kPressed);
    EXPECT_TRUE(pumpUntil(seesRed, 15000)) << "the picked window's red reaches the other user";
  });
}

// What a participant hears from one user: how loud it has been since the last look, and its pitch
// (zero crossings of the first channel).
class SoundListener : public quelvo::media::IAudioFrameObserver {
 public:
  explicit SoundListener(unsigned uid) : uid_(uid) {}
  bool onRecordAudioFrame(AudioFrame&) override { return true; }
  bool onPlaybackAudioFrame(AudioFrame&) override { return true; }
  bool onPlaybackAudioFrameBeforeMixing(unsigned uid, AudioFrame& frame) override {
    if (uid != uid_ || frame.bytesPerSample != 2 || frame.samples <= 0) return true;
    const auto* samples = static_cast<const std::int16_t*>(frame.buffer);
    int peak = 0;
    for (int i = 0; i < frame.samples * frame.channels; ++i) peak = std::max(peak, std::abs(int{samples[i]}));
    peak_ = std::max(peak_.load(), peak);
    std::lock_guard lock(mutex_);
    for (int i = 0; i < frame.samples; ++i) {
      bool positive = samples[i * frame.channels] >= 0;
      if (positive && !positive_) ++crossings_;
      positive_ = positive;
    }
    samples_ += frame.samples;
    rate_ = frame.samplesPerSec;
    return true;
  }
  int TakePeak() { return peak_.exchange(0); }
  // Hertz heard since the last call that had a second of sound to measure; 0 until then.
  double TakeFrequency() {
    std::lock_guard lock(mutex_);
    if (rate_ <= 0 || samples_ < rate_) return 0;
    double hertz = static_cast<double>(crossings_) * rate_ / static_cast<double>(samples_);
    crossings_ = samples_ = 0;
    return hertz;
  }

 private:
  unsigned uid_;
  std::atomic<int> peak_{0};
  std::mutex mutex_;
  bool positive_ = false;
  long long crossings_ = 0, samples_ = 0;
  int rate_ = 0;
};

struct StopPipeline {
  void operator()(GstElement* pipeline) const {
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
  }
};

// The process's CPU time over a span of wall time (the window's events handled meanwhile), in percent
// of one core.
double CpuPercentOver(int milliseconds) {
  auto cpuSeconds = [] {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
  };
  QElapsedTimer wall;
  wall.start();
  double start = cpuSeconds();
  pumpUntil([&] { return wall.elapsed() >= milliseconds; }, milliseconds + 1000);
  return 100.0 * (cpuSeconds() - start) / (static_cast<double>(wall.elapsed()) / 1000.0);
}

// Whether a window's picture changes within a few seconds.
bool PictureMoves(QWidget& window) {
  QImage before = window.grab().toImage();
  return pumpUntil([&] { return window.grab().toImage() != before; }, 5000);
}

TEST_F(CallWindowLiveTest, TheDeviceDialogsTestsWorkInACallAndTheChosenMicrophoneIsHeard) {
  ASSERT_TRUE(testing_support::PulseServer::Running()) << "no sound server could be started";
  // A second microphone that hears an 880 Hz tone: the monitor of a sink the test plays the tone into.
  ASSERT_EQ(std::system("pactl load-module module-null-sink sink_name=quelvo_tone "
                        "sink_properties=device.description=Tone >/dev/null"),
            0);
  gst_init(nullptr, nullptr);
  std::unique_ptr<GstElement, StopPipeline> tone(gst_parse_launch(
      "audiotestsrc is-live=true freq=880 volume=0.5 ! audioconvert ! pulsesink device=quelvo_tone", nullptr));
  ASSERT_NE(tone, nullptr);
  gst_element_set_state(tone.get(), GST_STATE_PLAYING);
  // The watcher plays on a sink of its own. Were it the call window's speaker too, the watcher's
  // microphone (that speaker's monitor) would send the call window's tone straight back, and the call
  // window's echo canceller would rightly take the tone for its own echo.
  ASSERT_EQ(std::system("pactl load-module module-null-sink sink_name=quelvo_watcher >/dev/null"), 0);
  SoundListener heard(51);  // declared first: it outlives the watcher, whose engine calls it
  testing_support::Participant watcher;
  ASSERT_EQ(watcher.useAudioDevice(false, "quelvo_watcher"), 0);
  ASSERT_EQ(watcher.media()->registerAudioFrameObserver(&heard), 0);
  watcher.join("chat", 54);
  RunCall([&] {
    ASSERT_TRUE(pumpUntil([&] { return dlg.Users().PositionOf(54) >= 0; }, 30000)) << "the watcher's video never came";
    CDeviceDlg& device = dlg.DeviceDialog();
    QElapsedTimer shown;
    shown.start();
    dlg.OnCommand(cmd::DeviceSettings);
    device.repaint();
    double openMs = static_cast<double>(shown.nsecsElapsed()) / 1e6;
    std::printf("device dialog: %.1f ms from the command to the dialog painted with %d microphones listed\n", openMs,
                device.MicList().Count());
    auto rowOf = [&](const char* namePart) {
      CQVComboBox& list = device.MicList();
      for (int row = 0; row < list.Count(); ++row)
        if (list.GetItemText(row).contains(QString::fromLatin1(namePart), Qt::CaseInsensitive)) return row;
      return -1;
    };
    auto click = [](QWidget& link) { QTest::mouseClick(&link, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5)); };
    // First the test sink's monitor, which hears what the speaker plays.
    ASSERT_GE(rowOf("Monitor of Null"), 0) << device.MicList().Count() << " microphones listed";
    device.MicList().SelectItem(rowOf("Monitor of Null"));
    device.OnOK();
    dlg.OnCommand(cmd::DeviceSettings);
    click(device.MicTestLink());
    click(device.SpeakerTestLink());
    ASSERT_TRUE(device.IsMicTestRunning() && device.IsSpeakerTestRunning());
    EXPECT_TRUE(pumpUntil([&] { return device.TestArea().GetVolume() > 0; }, 15000))
        << "the level moves while the speaker test plays";
    heard.TakePeak();
    EXPECT_TRUE(pumpUntil([&] { return heard.TakePeak() > 1000; }, 15000))
        << "the other side hears the chosen microphone: the test sound the speaker plays";

    // The figure is the test process's: the window and the watcher, each sending and receiving video.
    double withoutTest = CpuPercentOver(3000);
    click(device.CameraTestLink());
    EXPECT_TRUE(PictureMoves(device.TestArea().GetPreviewWindow())) << "the camera test shows moving video";
    std::printf(
        "device dialog: CPU of the call (window and watcher) %.0f %% of one core, %.0f %% with the camera "
        "test\n",
        withoutTest, CpuPercentOver(3000));
    click(device.CameraTestLink());
    EXPECT_TRUE(PictureMoves(dlg.LocalSurface())) << "the call window's picture moves again";

    device.OnOK();
    EXPECT_FALSE(device.isVisible());
    EXPECT_FALSE(device.IsMicTestRunning() || device.IsSpeakerTestRunning());
    dlg.OnCommand(cmd::DeviceSettings);
    EXPECT_EQ(device.MicList().GetSelection(), rowOf("Monitor of Null")) << "the engine uses the microphone confirmed";

    heard.TakeFrequency();
    ASSERT_GE(rowOf("Tone"), 0) << "the second microphone is listed";
    device.MicList().SelectItem(rowOf("Tone"));
    device.OnOK();
    double hertz = 0;
    EXPECT_TRUE(pumpUntil(
        [&] {
          hertz = heard.TakeFrequency();
          return std::abs(hertz - 880) < 40;
        },
        20000))
        << "the other side hears the second microphone's 880 Hz; last heard " << hertz << " Hz";
  });
}

}  // namespace

// As the program itself ends: the process-wide engine is never released and its threads still run, so
// static destructors (the event handler's among them) must not run under them.
int main(int argc, char** argv) {
  testing::AddGlobalTestEnvironment(new testing_support::PulseServer());
  int result = testing_support::RunTestsOnPrivateXServer(argc, argv);
  std::fflush(nullptr);
  std::_Exit(result);
}
