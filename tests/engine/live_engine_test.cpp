// The live engine's local media on real GStreamer pipelines: the synthetic camera, and real audio
// devices of a private PulseAudio server with a null sink.
#include "live/live_engine.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <openssl/crypto.h>
#include <openssl/err.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <thread>

#include "engine/event_log.h"
#include "engine/live_helpers.h"
#include "live/devices/echo_reference.h"
#include "live/gst/element_swap.h"
#include "live/gst/media_libraries.h"
#include "live/gst/watched_pipeline.h"
#include "live/loop/control_loop.h"
#include "quelvo/video_sink.h"
#include "support/coloured_window.h"
#include "support/pulse_server.h"
#include "support/xvfb_server.h"

// X11 after everything else: it defines names (Status, None) that other headers use.
#include <X11/Xlib.h>

namespace {

using namespace quelvo;
using testing_support::EventLog;
using testing_support::Release;
using testing_support::Sink;
using testing_support::WaitFor;

// Counts the names in a folder that don't start with a dot, which drops "." and "..". A folder
// that cannot be opened counts as 0, so the result alone does not tell a failed look from an empty
// folder.
int EntriesOf(const char* folder) {
  int count = 0;
  if (DIR* entries = opendir(folder)) {
    while (dirent* entry = readdir(entries)) count += entry->d_name[0] != '.';
    closedir(entries);
  }
  return count;
}
// Linux keeps one entry per live thread here, the calling one included, so a count only means
// something next to an earlier count.
int ThreadCount() { return EntriesOf("/proc/self/task"); }
// The folder being read takes a descriptor itself and is part of the count. It adds the same one
// each time, so differences between two counts stay exact.
int OpenDescriptors() { return EntriesOf("/proc/self/fd"); }

// A mono 16 kHz WAVE file with a loud 1 kHz tone.
std::string ToneFile() {
  // The process id keeps test programs running side by side from writing over each other's file.
  // Two calls in one process give the same path and the second rewrites the file.
  std::string path = testing::TempDir() + "/tone-" + std::to_string(getpid()) + ".wav";
  std::ofstream f(path, std::ios::binary);
  // One second of sound: 16000 samples of 2 bytes each make 32000 bytes of data.
  const std::uint32_t samples = 16000, bytes = samples * 2;
  // Both helpers write the number's bytes as they lie in memory. WAVE wants the low byte first, so
  // this relies on a little-endian machine.
  auto put32 = [&](std::uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
  auto put16 = [&](std::uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
  // The comma operators keep the header fields in file order. The RIFF size counts what follows
  // its own 8 bytes: 36 + 32000 = 32036. The format block is 16 bytes long: PCM, one channel,
  // 16000 samples a second, 32000 bytes a second, 2 bytes a frame, 16 bits a sample.
  f.write("RIFF", 4), put32(36 + bytes), f.write("WAVEfmt ", 8), put32(16), put16(1), put16(1), put32(16000),
      put32(32000), put16(2), put16(16), f.write("data", 4), put32(bytes);
  // Each sample moves the tone on by 1000/16000, a sixteenth of a turn: sample 4 is the peak at
  // 20000 and sample 12 the trough at -20000. The value passes through the signed type first
  // because converting a negative floating-point number straight to an unsigned type is undefined.
  for (std::uint32_t i = 0; i < samples; ++i)
    put16(static_cast<std::uint16_t>(static_cast<std::int16_t>(20000 * std::sin(i * 2 * M_PI * 1000 / 16000))));
  return path;
}

class LiveEngineTest : public testing::Test {
 protected:
  // Each test gets an engine of its own that reports to this fixture's event log, so events of one
  // test cannot satisfy a wait in another.
  void SetUp() override {
    engine.reset(new live::LiveEngine());
    engine->initialize({&events, "app"});
  }
  // Asks the engine for one of its interfaces. T must be the type that belongs to the id: the cast
  // from void* checks nothing. The check is an EXPECT because ASSERT needs a function returning
  // void, so a refused query fails the test but still returns. The tests call release() on what
  // they get from here.
  template <typename T>
  T* Query(int iid) {
    void* p = nullptr;
    EXPECT_EQ(engine->queryInterface(iid, &p), 0);
    return static_cast<T*>(p);
  }

  // Declared before the engine, and so destroyed after it: the engine holds this log's address and
  // may report to it until it is gone.
  EventLog events;
  std::unique_ptr<rtc::IRtcEngine, Release> engine;
};

TEST_F(LiveEngineTest, PreviewFramesReachTheViewAtTheProfilesSize) {
  auto sink = std::make_shared<Sink>();
  // The number stands in for a window handle: the sink registered under it gets the frames once
  // setupLocalVideo names the same number. Each preview test uses its own number and unregisters
  // it at the end.
  media::registerVideoSink(0x9001, sink);
  ASSERT_EQ(engine->setVideoProfile(rtc::VIDEO_PROFILE_480P, false), 0);
  ASSERT_EQ(engine->setupLocalVideo({0x9001, rtc::RENDER_MODE_FIT, 0, nullptr}), 0);
  // The time to the first frame is only printed, not checked, so a slow machine does not fail the
  // test here.
  auto started = std::chrono::steady_clock::now();
  ASSERT_EQ(engine->startPreview(), 0);
  ASSERT_TRUE(events.waitFor("localFrame 640x480"));
  std::printf(
      "[ figure ] startPreview to the first local frame: %lld ms\n",
      static_cast<long long>(
          std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count()));
  EXPECT_TRUE(events.waitFor("cameraReady"));
  // Several frames, not one, show that the preview keeps running after the first.
  ASSERT_TRUE(WaitFor([&] { return sink->count() >= 5; }));
  EXPECT_EQ(sink->width, 640);
  EXPECT_EQ(sink->height, 480);
  EXPECT_TRUE(events.waitFor("localStats", 1, 3000));

  engine->stopPreview();
  EXPECT_TRUE(events.waitFor("videoStopped"));
  // The count is taken only after the stop was reported, so frames delivered while stopping are
  // not held against the engine. That nothing more comes cannot be waited for, hence the fixed
  // pause before comparing.
  int frames = sink->count();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(sink->count(), frames) << "no frame after the preview stopped";
  media::unregisterVideoSink(0x9001);
}

// Takes the colour out of each captured picture by setting both chroma planes to 128, the neutral
// value, and leaves the brightness alone. A preview with exactly 128 in both planes therefore
// shows that the observer's changes reach the view.
struct Grey : media::IVideoFrameObserver {
  bool onCaptureVideoFrame(VideoFrame& f) override {
    // The chroma planes have half the picture's rows, and the stride covers any padding at a row's
    // end. With a stride of 160 and a height of 240 this sets 160 * 240 / 2 = 19200 bytes.
    std::memset(f.uBuffer, 128, static_cast<std::size_t>(f.uStride * f.height / 2));
    std::memset(f.vBuffer, 128, static_cast<std::size_t>(f.vStride * f.height / 2));
    return true;
  }
  bool onRenderVideoFrame(unsigned int, VideoFrame&) override { return true; }
};

TEST_F(LiveEngineTest, TheCaptureObserverChangesWhatThePreviewShows) {
  auto sink = std::make_shared<Sink>();
  media::registerVideoSink(0x9002, sink);
  engine->setVideoProfile(rtc::VIDEO_PROFILE_240P, false);
  engine->setupLocalVideo({0x9002, rtc::RENDER_MODE_FIT, 0, nullptr});
  auto* media = Query<media::IMediaEngine>(rtc::QUELVO_IID_MEDIA_ENGINE);
  Grey grey;
  engine->startPreview();
  // Frames must already be flowing, so that the observer is put in while the pipeline runs and not
  // before it starts.
  ASSERT_TRUE(WaitFor([&] { return sink->count() >= 2; }));
  media->registerVideoFrameObserver(&grey);  // while frames flow
  // Frames that had passed the observer's place before it was registered may still be on their way
  // to the sink; waiting for three more lets them go by before the colour is checked.
  int before = sink->count();
  ASSERT_TRUE(WaitFor([&] { return sink->count() >= before + 3; }));
  {
    // Frames keep coming during the checks, and the lock stops one from changing the values
    // between them.
    std::lock_guard lock(sink->mutex);
    EXPECT_EQ(sink->u, 128);
    EXPECT_EQ(sink->v, 128);
    EXPECT_EQ(sink->width, 320);
  }
  // The observer lives on this test's stack, so the engine has to let go of it before the test
  // returns.
  media->registerVideoFrameObserver(nullptr);
  media->release();
  engine->stopPreview();
  media::unregisterVideoSink(0x9002);
}

// Calls the engine from inside the capture observer, once.
struct CallingObserver : media::IVideoFrameObserver {
  explicit CallingObserver(rtc::IRtcEngine& e) : engine(e) {}
  // The exchange lets only the first frame make the call; later frames pass straight through. The
  // outcome goes to the test's thread through the atomics.
  bool onCaptureVideoFrame(VideoFrame&) override {
    if (!called.exchange(true)) result = engine.stopPreview();
    return true;
  }
  bool onRenderVideoFrame(unsigned int, VideoFrame&) override { return true; }
  rtc::IRtcEngine& engine;
  std::atomic<bool> called{false};
  // -1 means that the call has not returned yet. The test waits for any other value, so a refusal
  // must be told by a different code.
  std::atomic<int> result{-1};
};

TEST_F(LiveEngineTest, AnEngineCallFromAnObserverIsRefusedInsteadOfWaitingForItsOwnThread) {
  auto* media = Query<media::IMediaEngine>(rtc::QUELVO_IID_MEDIA_ENGINE);
  CallingObserver observer(*engine);
  media->registerVideoFrameObserver(&observer);
  ASSERT_EQ(engine->startPreview(), 0);
  // A call that waited for its own thread would never return, so the wait has a limit and the
  // failure names the cause.
  ASSERT_TRUE(WaitFor([&] { return observer.result != -1; }, 30000)) << "the call from the observer never returned";
  EXPECT_EQ(observer.result, rtc::ERR_REFUSED);
  media->registerVideoFrameObserver(nullptr);
  media->release();
  EXPECT_EQ(engine->stopPreview(), 0) << "the same call from the program's thread works";
}

TEST_F(LiveEngineTest, ParametersAnswerZeroOnlyWhenTheyActed) {
  auto* p = Query<rtc::IRtcEngineParameter>(rtc::QUELVO_IID_RTC_ENGINE_PARAMETER);
  // Two keys in one JSON object: the answer is 0 for the whole text.
  EXPECT_EQ(p->setParameters(R"({"rtc.audio.mute_me":true,"che.audio.mute_me":true})"), 0);
  EXPECT_EQ(p->setBool("rtc.audio.mute_peers", true), 0);
  EXPECT_NE(p->setParameters("{not json"), 0);
  EXPECT_NE(p->setBool("no.such.key", true), 0);
  EXPECT_NE(p->setUInt("che.video.start_screen_capture", 1), 0) << "screen capture is not offered yet";
  p->release();
}

TEST_F(LiveEngineTest, AChannelServerThatCannotBeReachedIsAClearError) {
  // Joining answers 0 although nothing can be reached: the connection is tried after the call
  // returns, and its failure comes as an event. The address is the one main() puts in the
  // environment.
  EXPECT_EQ(engine->joinChannel(nullptr, "room", nullptr, 1), 0);
  EXPECT_TRUE(events.waitFor("error 104 cannot connect to the channel server"));
  // Asked only after the error event, when the failed join has been cleared away.
  EXPECT_EQ(engine->leaveChannel(), rtc::ERR_NOT_IN_CHANNEL) << "the failed join left no call behind";
}

TEST_F(LiveEngineTest, DevicesAreListedAndTheCameraSwitchesWhileRunning) {
  auto* audio = Query<rtc::IAudioDeviceManager>(rtc::QUELVO_IID_AUDIO_DEVICE_MANAGER);
  auto* video = Query<rtc::IVideoDeviceManager>(rtc::QUELVO_IID_VIDEO_DEVICE_MANAGER);
  // Shared by the microphone loop and the camera lookup below. The camera's id is written last,
  // and it is the one the switch and the comparison at the end use.
  char name[128], id[128];
  rtc::IDeviceCollection* microphones = audio->enumerateRecordingDevices();
  ASSERT_GE(microphones->getCount(), 1);
  std::string names;
  for (int i = 0; i < microphones->getCount(); ++i)
    if (microphones->getDevice(i, name, id) == 0) names += std::string(name) + ";";
  microphones->release();
  // The name belongs to the null sink of the private sound server, so it can be expected only
  // where that server started.
  if (testing_support::PulseServer::Running()) {
    EXPECT_NE(names.find("Monitor of Null Output"), std::string::npos) << names;
  }
  rtc::IDeviceCollection* cameras = video->enumerateVideoDevices();
  ASSERT_GE(cameras->getCount(), 1);
  ASSERT_EQ(cameras->getDevice(0, name, id), 0);
  cameras->release();
  EXPECT_NE(video->setDevice("no-such-camera"), 0);

  auto sink = std::make_shared<Sink>();
  media::registerVideoSink(0x9003, sink);
  engine->setupLocalVideo({0x9003, rtc::RENDER_MODE_FIT, 0, nullptr});
  engine->startPreview();
  ASSERT_TRUE(WaitFor([&] { return sink->count() >= 2; }));
  // Set while frames flow, so the engine has to exchange the camera under a running preview. The
  // sink's count going on from here shows that the preview survived it.
  EXPECT_EQ(video->setDevice(id), 0);
  int before = sink->count();
  EXPECT_TRUE(WaitFor([&] { return sink->count() >= before + 3; })) << "frames go on after the switch";
  char current[128];
  video->getDevice(current);
  EXPECT_STREQ(current, id);
  engine->stopPreview();
  media::unregisterVideoSink(0x9003);
  // The volume range ends at 255: 300 is refused and 255 itself accepted.
  EXPECT_NE(audio->setPlaybackDeviceVolume(300), 0);
  EXPECT_EQ(audio->setPlaybackDeviceVolume(255), 0);
  audio->release();
  video->release();
}

// The total volumes of the indications so far (from the event lines "volume 1 N").
std::vector<int> Levels(const EventLog& events) {
  std::vector<int> levels;
  for (const auto& line : events.lines())
    if (line.rfind("volume 1 ", 0) == 0) levels.push_back(std::stoi(line.substr(9)));
  return levels;
}

TEST_F(LiveEngineTest, TheMicrophoneTestHearsTheSpeakerTest) {
  if (!testing_support::PulseServer::Running()) GTEST_SKIP() << "no PulseAudio server could be started";
  auto* audio = Query<rtc::IAudioDeviceManager>(rtc::QUELVO_IID_AUDIO_DEVICE_MANAGER);
  // Playing into the null sink and recording from its monitor closes the loop without any
  // hardware: what the speaker test plays is what the microphone test hears.
  ASSERT_EQ(audio->setPlaybackDevice("quelvo_test"), 0);
  ASSERT_EQ(audio->setRecordingDevice("quelvo_test.monitor"), 0);
  ASSERT_EQ(audio->setRecordingDeviceVolume(255), 0);
  ASSERT_EQ(audio->startRecordingDeviceTest(100), 0);
  // Waiting for five indications gives the level time to settle and makes sure that Levels() is
  // not empty in the checks below.
  ASSERT_TRUE(events.waitFor("volume 1", 5));
  int quiet = Levels(events).back();
  EXPECT_LT(quiet, 60) << "silence before the speaker test";

  auto start = std::chrono::steady_clock::now();
  // Taken before the sound starts, together with the start time, so that the rate covers the whole
  // stretch up to the end of the pause.
  int before = events.count("volume 1");
  std::string tone = ToneFile();
  ASSERT_EQ(audio->startPlaybackDeviceTest(tone.c_str()), 0);
  ASSERT_TRUE(WaitFor([&] { return Levels(events).back() > 150; })) << "the level rises while the sound plays";
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  int per = events.count("volume 1") - before;
  // Twelve indications in 1.2 seconds give 10 a second. The margin accepts 7 to 13, as the timer
  // and the test's own polling are not exact.
  EXPECT_NEAR(per / seconds, 10.0, 3.0) << "indications every 100 ms";

  audio->stopPlaybackDeviceTest();
  EXPECT_TRUE(WaitFor([&] { return Levels(events).back() < 60; })) << "and falls when it stops";
  audio->stopRecordingDeviceTest();
  // Looks at the whole run, silence and tone together: no indication may leave the range 0 to 255.
  for (int level : Levels(events)) {
    EXPECT_GE(level, 0);
    EXPECT_LE(level, 255);
  }
  EXPECT_NE(audio->startPlaybackDeviceTest("/nonexistent.wav"), 0);
  audio->release();
  std::remove(tone.c_str());
}

TEST_F(LiveEngineTest, AudioDevicesPluggedInAndOutAreReported) {
  if (!testing_support::PulseServer::Running()) GTEST_SKIP() << "no PulseAudio server could be started";
  // pactl prints the number of the module it loaded. It is read back here because unloading needs
  // it.
  FILE* loaded = popen("pactl load-module module-null-sink sink_name=plugged_in", "r");
  ASSERT_NE(loaded, nullptr);
  char module[32] = {};
  ASSERT_NE(std::fgets(module, sizeof module, loaded), nullptr);
  pclose(loaded);
  // The event line carries the device, its kind (0 for playback, 1 for recording) and its state: 1
  // when it appears, 8 when it is unplugged.
  EXPECT_TRUE(events.waitFor("audioDevice plugged_in 0 1")) << "the new speaker";
  EXPECT_TRUE(events.waitFor("audioDevice plugged_in.monitor 1 1")) << "and its monitor, a recording device";
  auto* audio = Query<rtc::IAudioDeviceManager>(rtc::QUELVO_IID_AUDIO_DEVICE_MANAGER);
  // The new speaker is made the chosen one so that unloading its module takes away the device the
  // engine is set to use.
  EXPECT_EQ(audio->setPlaybackDevice("plugged_in"), 0);
  ASSERT_EQ(std::system(("pactl unload-module " + std::string(module)).c_str()), 0);
  EXPECT_TRUE(events.waitFor("audioDevice plugged_in 0 8")) << "unplugged";
  EXPECT_EQ(events.count("audioDevice quelvo_test"), 0) << "devices there from the start are not news";

  // The chosen speaker is gone: sound goes to the first one there is rather than nowhere.
  std::string tone = ToneFile();
  EXPECT_EQ(audio->startPlaybackDeviceTest(tone.c_str()), 0);
  audio->stopPlaybackDeviceTest();
  audio->release();
}

// A shown X window filled with one colour, on the test's own X server.
TEST_F(LiveEngineTest, SharingAWindowShowsItsPixelsAndItsEndBringsTheCameraBack) {
  if (!testing_support::XvfbServer::Running()) GTEST_SKIP() << "no X server could be started";
  testing_support::ColouredWindow red(0xFF0000);
  ASSERT_TRUE(red.shown());
  auto sink = std::make_shared<Sink>();
  media::registerVideoSink(0x9004, sink);
  engine->setVideoProfile(rtc::VIDEO_PROFILE_240P, false);
  engine->setupLocalVideo({0x9004, rtc::RENDER_MODE_FIT, 0, nullptr});
  ASSERT_EQ(engine->startPreview(), 0);
  auto* p = Query<rtc::IRtcEngineParameter>(rtc::QUELVO_IID_RTC_ENGINE_PARAMETER);
  // The engine's log goes to a file of its own, so that a share that never starts can print the
  // log as its failure message.
  std::string logPath = testing::TempDir() + "/share-" + std::to_string(getpid()) + ".log";
  p->setString("rtc.log_file", logPath.c_str());
  EXPECT_NE(p->setUInt("che.video.start_screen_capture", 0x7fffff), 0) << "a window that does not exist";
  // The call is repeated until it answers 0 or the wait runs out, and only the last outcome
  // counts.
  EXPECT_TRUE(WaitFor([&] {
    return p->setUInt("che.video.start_screen_capture", static_cast<unsigned>(red.id())) == 0;
  })) << std::ifstream(logPath).rdbuf();
  // Tells the window's picture from the camera's by its chroma. Full red has a V of about 240 and
  // a U of about 90, while a colourless picture has 128 in both, so the limits leave room for
  // scaling and rounding.
  auto isRed = [&] {
    std::lock_guard lock(sink->mutex);
    return sink->v > 200 && sink->u < 110;
  };
  EXPECT_TRUE(WaitFor(isRed)) << "the window's red reaches the preview";

  red.Destroy();
  EXPECT_TRUE(events.waitFor("error 1 screen sharing ended", 1, 3000));
  int before = sink->count();
  // Both conditions must hold in the same look: frames still arrive, and the latest is no longer
  // red. Either alone would also fit a frozen preview or a share that goes on.
  EXPECT_TRUE(WaitFor([&] { return sink->count() > before + 3 && !isRed(); })) << "the camera is back";
  // The sharing has already ended by itself at this point; stopping it again still answers 0.
  EXPECT_EQ(p->setBool("che.video.stop_screen_capture", true), 0);
  p->release();
  engine->stopPreview();
  media::unregisterVideoSink(0x9004);
}

TEST(PipelineClockTest, AMicrophoneThatGaveTheClockCanBeSwappedOutAndTimeGoesOn) {
  if (!testing_support::PulseServer::Running()) GTEST_SKIP() << "no PulseAudio server could be started";
  gst_init(nullptr, nullptr);
  live::ControlLoop loop;
  live::WatchedPipeline pipeline;
  // The sink waits for each buffer's time on the pipeline's clock, as a sender's pacing does.
  GstElement* description = gst_parse_launch(
      "pulsesrc name=microphone device=quelvo_test.monitor ! audioconvert ! audio/x-raw,rate=48000,channels=1 "
      "! fakesink name=out sync=true",
      nullptr);
  ASSERT_NE(description, nullptr);
  std::atomic<int> buffers{0};
  std::atomic<GstClockTime> lastTime{0};
  g_autoptr(GstElement) out = gst_bin_get_by_name(GST_BIN(description), "out");
  g_autoptr(GstPad) in = gst_element_get_static_pad(out, "sink");
  // The probe runs on a streaming thread, so it reports through atomics. The callback is a plain C
  // function pointer and cannot capture, which is why the two addresses travel in a pair on the
  // heap; the last argument frees that pair when the probe goes away.
  gst_pad_add_probe(
      in, GST_PAD_PROBE_TYPE_BUFFER,
      [](GstPad*, GstPadProbeInfo* info, gpointer data) {
        auto* seen = static_cast<std::pair<std::atomic<int>*, std::atomic<GstClockTime>*>*>(data);
        ++*seen->first;
        *seen->second = GST_BUFFER_PTS(gst_pad_probe_info_get_buffer(info));
        return GST_PAD_PROBE_OK;
      },
      new std::pair<std::atomic<int>*, std::atomic<GstClockTime>*>(&buffers, &lastTime),
      [](gpointer data) { delete static_cast<std::pair<std::atomic<int>*, std::atomic<GstClockTime>*>*>(data); });
  // An ASSERT inside a lambda only leaves the lambda, not the test. If the start fails, the wait
  // for buffers below is what ends the test.
  loop.runAndWait([&] { ASSERT_TRUE(pipeline.start(description, loop.context(), nullptr)); });
  ASSERT_TRUE(WaitFor([&] { return buffers > 20; }, 10000));
  // Keeping a reference holds the old clock in memory after its microphone is gone. Without it a
  // new clock could get the same address, and the comparison below would mean nothing.
  g_autoptr(GstClock) before = gst_element_get_clock(pipeline.pipeline());

  loop.runAndWait([&] {
    GstElement* tone = gst_element_factory_make("audiotestsrc", nullptr);
    // A live source produces its buffers in step with the clock, as the microphone it replaces
    // did.
    g_object_set(tone, "is-live", TRUE, nullptr);
    ASSERT_TRUE(live::SwapElement(pipeline.pipeline(), "microphone", tone));
  });
  GstClockTime swappedAt = lastTime;
  int seen = buffers;
  // The sink lets a buffer through only when the clock reaches its time, so a clock that stopped
  // with the microphone would stop the count soon after the swap.
  EXPECT_TRUE(WaitFor([&] { return buffers > seen + 50; }, 10000)) << "the sound stopped with the old clock";
  g_autoptr(GstClock) after = gst_element_get_clock(pipeline.pipeline());
  EXPECT_NE(after, before) << "the pipeline still runs on the removed microphone's clock";
  EXPECT_GT(lastTime.load(), swappedAt) << "time went backwards after the swap";
  // Stopped while the counters still exist: they are declared after the pipeline and so destroyed
  // before it, and the probe writes to them as long as buffers flow.
  loop.runAndWait([&] { pipeline.stop(); });
}

// A data-channel encoder restarts its streaming thread when a RECONFIGURE event comes in. One that
// comes from another thread while the pipeline goes to NULL leaves that thread waiting for data after
// the encoder stopped: here the pad's lock is held so that the thread starts just after the pad went
// inactive, as it happens in a call. Stopping the pipeline must still end, and end that thread.
// The echo canceller's reference hears the speaker where the sound server mixes it: the monitor of
// the same device. A speaker that is not the sound server's has no monitor.
TEST(EchoReferenceTest, ASpeakersMonitorIsTheSoundServersSourceOfTheSameDevice) {
  // The tests without the fixture start GStreamer themselves, so that each can run alone; a
  // repeated gst_init does nothing.
  gst_init(nullptr, nullptr);
  struct Case {
    const char* factory;
    const char* device;   // nullptr: the default one
    const char* monitor;  // nullptr: none
  };
  const Case cases[] = {
      {"pulsesink", "quelvo_test", "quelvo_test.monitor"},
      {"pulsesink", nullptr, "@DEFAULT_MONITOR@"},
      {"fakesink", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.factory) + " " + (c.device ? c.device : "(default)"));
    GstElement* speaker = gst_element_factory_make(c.factory, nullptr);
    ASSERT_NE(speaker, nullptr);
    if (c.device) g_object_set(speaker, "device", c.device, nullptr);
    GstElement* monitor = live::CreateSpeakerMonitor(speaker);
    if (!c.monitor) {
      EXPECT_EQ(monitor, nullptr);
      continue;
    }
    ASSERT_NE(monitor, nullptr);
    // g_object_get hands out a copy of the string, which the caller frees.
    gchar* device = nullptr;
    g_object_get(monitor, "device", &device, nullptr);
    EXPECT_STREQ(device, c.monitor);
    g_free(device);
    // A newly made element has only a floating reference. Sinking it makes this code the owner,
    // and dropping it then frees the element.
    gst_object_unref(gst_object_ref_sink(monitor));
  }
  EXPECT_EQ(live::CreateSpeakerMonitor(nullptr), nullptr);
}

// A canceller cancels echo only while its reference hears the speaker: one made without a reference
// would read an empty probe all call long. A reference that fails later tells its owner, who then
// needs a canceller without it.
TEST(EchoReferenceTest, ACancellerCancelsEchoOnlyWhileItsReferenceRuns) {
  gst_init(nullptr, nullptr);
  live::ControlLoop loop;
  quelvo::sdk::EngineLog log;
  std::atomic<int> lost{0};
  live::EchoReference reference(log, [&] { ++lost; });
  // Makes a canceller as the reference stands now and reads whether it would cancel echo. The
  // value starts as TRUE, so a property that could not be read would fail the checks that expect
  // FALSE.
  auto cancels = [&] {
    GstElement* canceller = reference.createCanceller();
    gboolean on = TRUE;
    g_object_get(canceller, "echo-cancel", &on, nullptr);
    gst_object_unref(gst_object_ref_sink(canceller));
    return on == TRUE;
  };
  loop.runAndWait([&] { reference.follow(nullptr, loop.context()); });
  EXPECT_FALSE(cancels()) << "nothing hears the speaker";

  GstElement* monitor = gst_element_factory_make("audiotestsrc", nullptr);
  g_object_set(monitor, "is-live", TRUE, nullptr);
  // A reference for the test itself: it still posts a message on the element after handing it
  // over, and gives this one back at the end.
  gst_object_ref(monitor);
  loop.runAndWait([&] { reference.follow(monitor, loop.context()); });
  EXPECT_TRUE(cancels()) << "the reference runs";

  // The device behind the monitor fails mid-call.
  g_autoptr(GError) failure = g_error_new_literal(GST_RESOURCE_ERROR, GST_RESOURCE_ERROR_READ, "device gone");
  // An error posted in the element's name takes the same way over the bus as one the element
  // reports itself, so no device has to fail for the test.
  gst_element_post_message(monitor, gst_message_new_error(GST_OBJECT(monitor), failure, nullptr));
  EXPECT_TRUE(WaitFor([&] { return lost == 1; })) << "the owner never heard that the reference stopped";
  EXPECT_FALSE(cancels()) << "the reference stopped";
  gst_object_unref(monitor);
  loop.runAndWait([&] { reference.stop(); });
}

TEST(PipelineStopTest, AStreamingThreadStartedWhileThePipelineStopsIsEnded) {
  gst_init(nullptr, nullptr);
  auto loop = std::make_shared<live::ControlLoop>();
  auto pipeline = std::make_shared<live::WatchedPipeline>();
  GstElement* description = gst_parse_launch("sctpenc name=encoder ! fakesink", nullptr);
  ASSERT_NE(description, nullptr);
  loop->runAndWait([&] { ASSERT_TRUE(pipeline->start(description, loop->context(), nullptr)); });
  g_autoptr(GstElement) encoder = gst_bin_get_by_name(GST_BIN(pipeline->pipeline()), "encoder");
  g_autoptr(GstPad) out = gst_element_get_static_pad(encoder, "src");
  // Only the encoder goes to NULL, which ends its own thread. Its pad is then made active again by
  // hand, because an inactive pad would refuse the event.
  ASSERT_EQ(gst_element_set_state(encoder, GST_STATE_NULL), GST_STATE_CHANGE_SUCCESS);
  ASSERT_TRUE(gst_pad_set_active(out, TRUE));
  // The pad's thread needs this lock before its first round, so it cannot run until the unlock.
  // The lock is recursive, which lets this thread send the event and deactivate the pad while
  // holding it.
  GST_PAD_STREAM_LOCK(out);
  ASSERT_TRUE(gst_pad_send_event(out, gst_event_new_reconfigure()));
  ASSERT_TRUE(gst_pad_set_active(out, FALSE));
  GST_PAD_STREAM_UNLOCK(out);
  // Checks that the setup worked: without a running stray thread the stop below would pass without
  // proving anything.
  ASSERT_EQ(gst_pad_get_task_state(out), GST_TASK_STARTED) << "the stray thread runs, as in a call";

  auto stopped = std::make_shared<std::atomic<bool>>(false);
  // Detached, with what it uses: a stop that never returns must fail the test, not hang it.
  std::thread([loop, pipeline, stopped] {
    loop->runAndWait([&] { pipeline->stop(); });
    *stopped = true;
  }).detach();
  ASSERT_TRUE(WaitFor([&] { return stopped->load(); }, 20000)) << "stopping waits for the stray thread";
  // A stop that returns is not enough: the stray thread must have ended too.
  EXPECT_EQ(gst_pad_get_task_state(out), GST_TASK_STOPPED);
}

TEST(DeviceListTest, ListingDevicesWithoutAnAudioServerOpensNothingEachTime) {
  // No audio server to reach: each look at the devices used to leave the sound library's pipes and
  // shared memory open.
  setenv("PULSE_SERVER", "unix:/nonexistent", 1);
  std::unique_ptr<rtc::IRtcEngine, Release> engine(new live::LiveEngine());
  EventLog events;
  engine->initialize({&events, "app"});
  void* p = nullptr;
  ASSERT_EQ(engine->queryInterface(rtc::QUELVO_IID_AUDIO_DEVICE_MANAGER, &p), 0);
  auto* audio = static_cast<rtc::IAudioDeviceManager*>(p);
  auto look = [&] {
    // Asks for both lists and gives each back at once, so that what stays open comes from looking
    // and not from a list still held.
    for (rtc::IDeviceCollection* list : {audio->enumerateRecordingDevices(), audio->enumeratePlaybackDevices()})
      if (list) list->release();
  };
  // The first look may open things that are kept for good, so it happens before the count is
  // taken.
  look();
  int before = OpenDescriptors();
  for (int i = 0; i < 20; ++i) look();
  // Twenty rounds that each left even one descriptor open would add at least 20, far over the
  // allowance of 2 for unrelated changes.
  EXPECT_LE(OpenDescriptors(), before + 2) << "descriptors left open by looking at the devices";
  audio->release();
}

TEST(LiveEngineTeardownTest, ReleaseLeavesNoThreadBehind) {
  // GStreamer keeps a few threads of its own once started: warm it up first.
  {
    EventLog events;
    auto* warm = new live::LiveEngine();
    warm->initialize({&events, "app"});
    warm->startPreview();
    events.waitFor("localFrame");
    warm->release();
  }
  // Counted after a whole engine has come and gone, so the threads GStreamer keeps are already
  // part of it.
  int baseline = ThreadCount();
  EventLog events;
  auto* engine = new live::LiveEngine();
  engine->initialize({&events, "app"});
  engine->startPreview();
  ASSERT_TRUE(events.waitFor("localFrame"));
  engine->release();
  // Threads may take a moment to disappear, so the count is polled. It may also end up lower than
  // the baseline when a pooled thread has ended meanwhile.
  EXPECT_TRUE(WaitFor([&] { return ThreadCount() <= baseline; }, 3000)) << ThreadCount() << " > " << baseline;
  // The log outlives the engine here, so a late callback would still add a line and show up in the
  // comparison.
  int lines = static_cast<int>(events.lines().size());
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(static_cast<int>(events.lines().size()), lines) << "no callback after release";
}

// GStreamer ends its pooled streaming threads on its own schedule, so one that encrypted media may
// still be ending, and freeing its encryption state, after the process's exit handlers ran. Exits with
// 0 when the encryption library is still whole at that point, 1 when it was cleaned up beneath them.
[[noreturn]] void ExitAndTellWhetherEncryptionOutlivesTheExitHandlers() {
  // Exit handlers run in reverse order, so this one, registered before the encryption library
  // starts, runs after any cleanup that library registers. OPENSSL_init_crypto answers 1 while the
  // library is usable and 0 once it was cleaned up. _Exit then sets the process's result from
  // inside the handler.
  std::atexit([] { std::_Exit(OPENSSL_init_crypto(0, nullptr) == 1 ? 0 : 1); });  // first in, last run
  live::StartMediaLibraries();
  ERR_clear_error();  // a streaming thread's first DTLS read starts the library this way
  std::exit(0);
}

TEST(ProcessExitTest, EncryptionOutlivesTheExitHandlersForStreamingThreadsStillEnding) {
  // The function ends its process, so it runs in a child process and the test reads the child's
  // exit code.
  EXPECT_EXIT(ExitAndTellWhetherEncryptionOutlivesTheExitHandlers(), testing::ExitedWithCode(0), "");
}

}  // namespace

int main(int argc, char** argv) {
  // Nothing listens there: these tests never reach a channel server.
  setenv("QUELVO_SERVER", "ws://127.0.0.1:9", 1);
  testing::InitGoogleTest(&argc, argv);
  // GoogleTest owns these objects. It sets them up in this order before the first test and takes
  // them down in reverse after the last; the tests ask Running() to learn whether a server came
  // up.
  testing::AddGlobalTestEnvironment(new testing_support::PulseServer());
  testing::AddGlobalTestEnvironment(new testing_support::XvfbServer());
  return RUN_ALL_TESTS();
}
