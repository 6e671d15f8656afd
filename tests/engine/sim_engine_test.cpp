/*
 * Drives the simulated engine through the public IRtcEngine interface and watches what comes back.
 * Calls go in from the test's thread; their results return later, as text lines in an EventLog and
 * as frames in sinks registered under view numbers. The tests therefore wait for a line or a frame
 * count before they check state. Remote users come from a scenario file named in an environment
 * variable, which the tests set before they initialise the engine and join. Interfaces got through
 * queryInterface are released by the test itself, before the fixture releases the engine.
 */
#include "sim/sim_engine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>

#include "event_log.h"
#include "live_helpers.h"
#include "quelvo/video_sink.h"

namespace {

using namespace quelvo;
using testing_support::EventLog;

// A view that keeps what it was last given.
class FrameCounter : public media::IVideoSink {
 public:
  // Frames arrive while the test is polling, so every field is written under the mutex. The luma
  // sample is taken in the middle row at column 4, for a 480-line frame at y[240 * yStride + 4];
  // the chroma samples are the first byte of each plane.
  void onFrame(const media::I420Frame& frame, int renderMode) override {
    std::lock_guard lock(mutex);
    ++frames;
    width = frame.width;
    height = frame.height;
    mode = renderMode;
    centreY = frame.y[(frame.height / 2) * frame.yStride + 4];
    cornerU = frame.u[0];
    cornerV = frame.v[0];
  }
  std::mutex mutex;
  int frames = 0, width = 0, height = 0, mode = 0;
  // A plane's byte is 0 to 255, so -1 means that no frame has come yet.
  int centreY = -1, cornerU = -1, cornerV = -1;
  // Takes the mutex, which is not recursive: a test that already holds it must read frames
  // directly.
  int count() {
    std::lock_guard lock(mutex);
    return frames;
  }
};

// The engine is given back through release(), not delete, so the unique_ptr needs its own deleter.
struct EngineDeleter {
  void operator()(rtc::IRtcEngine* e) const { e->release(); }
};

class SimEngineTest : public testing::Test {
 protected:
  // A variable inherited from the shell would put users into channels that the tests expect to be
  // empty.
  void SetUp() override { unsetenv("QUELVO_SIM_SCENARIO"); }
  // The engine goes first, so that it is gone before the environment changes and while its event
  // handler still exists.
  void TearDown() override {
    engine.reset();
    unsetenv("QUELVO_SIM_SCENARIO");
  }
  // The engine gets the address of events, so events has to outlive it. A null appId is passed on
  // as it is, for the test of that refusal.
  void Initialise(const char* appId = "app") { engine->initialize(rtc::RtcEngineContext{&events, appId}); }
  // The process id in the name keeps test processes that run side by side from overwriting each
  // other's file. The temporary stream closes at the end of its statement, so the text is complete
  // before the variable points to it.
  void UseScenario(const std::string& json) {
    scenarioPath = testing::TempDir() + "/scenario-" + std::to_string(getpid()) + ".json";
    std::ofstream(scenarioPath) << json;
    setenv("QUELVO_SIM_SCENARIO", scenarioPath.c_str(), 1);
  }
  // The counter is static, so numbers run on from 0x7001 through all tests of the process. A sink
  // left registered by one test thus never shares its view number with a later one.
  rtc::view_t Bind(std::shared_ptr<FrameCounter> sink) {
    static rtc::view_t next = 0x7000;
    rtc::view_t view = ++next;
    media::registerVideoSink(view, std::move(sink));
    return view;
  }

  // Declared before engine and so destroyed after it, as members go in reverse order.
  EventLog events;
  std::unique_ptr<rtc::IRtcEngine, EngineDeleter> engine{new sim::SimEngine()};
  std::string scenarioPath;
};

// A return of 0 only means that the join was accepted; the channel is entered when the "join" line
// comes. The second join waits for that line, so its refusal is due to being in the channel.
TEST_F(SimEngineTest, JoiningAnEmptyChannelReportsTheUidFromTheEnginesThread) {
  Initialise();
  EXPECT_EQ(engine->joinChannel(nullptr, "room", nullptr, 42), 0);
  ASSERT_TRUE(events.waitFor("join room 42"));
  EXPECT_TRUE(events.calledOnOtherThread());
  EXPECT_EQ(engine->joinChannel(nullptr, "room", nullptr, 42), rtc::ERR_REFUSED) << "already in the channel";
  EXPECT_EQ(engine->leaveChannel(), 0);
  EXPECT_TRUE(events.waitFor("leave"));
}

TEST_F(SimEngineTest, UidZeroGetsOnePickedByTheEngine) {
  Initialise();
  engine->joinChannel(nullptr, "room", nullptr, 0);
  // The uid is not known beforehand, so the wait names only the part of the line in front of it.
  ASSERT_TRUE(events.waitFor("join room "));
  EXPECT_NE(events.lines().front(), "join room 0");
}

// Goes through the refusals in turn on one engine: before initialize, then with a null application
// id, then with a good id but bad names. The later Initialise replaces the null id, so the last
// two refusals can only come from the name.
TEST_F(SimEngineTest, RefusesToJoinWithoutAnApplicationIdOrWithABadChannelName) {
  EXPECT_EQ(engine->joinChannel(nullptr, "room", nullptr, 1), rtc::ERR_NOT_INITIALIZED);
  Initialise(nullptr);
  EXPECT_EQ(engine->joinChannel(nullptr, "room", nullptr, 1), rtc::ERR_INVALID_APP_ID);
  ASSERT_TRUE(events.waitFor("error 101 join refused"));
  Initialise("app");
  EXPECT_EQ(engine->joinChannel(nullptr, std::string(128, 'c').c_str(), nullptr, 1), rtc::ERR_INVALID_CHANNEL_NAME);
  EXPECT_EQ(engine->joinChannel(nullptr, "", nullptr, 1), rtc::ERR_INVALID_CHANNEL_NAME);
  // Two such errors are awaited, one for the overlong name and one for the empty name.
  EXPECT_TRUE(events.waitFor("error 102", 2));
  // Lines are matched from their start here: "error 101 join refused" contains the word too but
  // must not count.
  EXPECT_EQ(events.count("join"), 0);
}

TEST_F(SimEngineTest, PreviewFramesReachTheViewAtTheProfilesSizeUntilStopped) {
  Initialise();
  auto sink = std::make_shared<FrameCounter>();
  ASSERT_EQ(engine->setVideoProfile(rtc::VIDEO_PROFILE_480P, false), 0);
  ASSERT_EQ(engine->setupLocalVideo({Bind(sink), rtc::RENDER_MODE_FIT, 0, nullptr}), 0);
  ASSERT_EQ(engine->startPreview(), 0);
  ASSERT_TRUE(events.waitFor("localFrame 640x480"));
  EXPECT_TRUE(events.waitFor("cameraReady"));
  ASSERT_TRUE(events.waitFor("localFrame", 1));
  // Polls for at most 200 times 10 ms, about two seconds, and leaves early once three frames are
  // in.
  for (int i = 0; i < 200 && sink->count() < 3; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_GE(sink->count(), 3);
  EXPECT_EQ(sink->width, 640);
  EXPECT_EQ(sink->height, 480);
  EXPECT_EQ(sink->mode, rtc::RENDER_MODE_FIT);

  engine->stopPreview();
  // The count is taken only after the engine has reported the stop, since a frame may still come
  // between the call and that report.
  ASSERT_TRUE(events.waitFor("videoStopped"));
  int frames = sink->count();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(sink->count(), frames);
}

TEST_F(SimEngineTest, AnUnregisteredViewGetsNoFurtherFrames) {
  Initialise();
  auto sink = std::make_shared<FrameCounter>();
  rtc::view_t view = Bind(sink);
  engine->setupLocalVideo({view, rtc::RENDER_MODE_HIDDEN, 0, nullptr});
  engine->startPreview();
  for (int i = 0; i < 200 && sink->count() < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // The count is read straight after this call, so the test also demands that no frame already on
  // its way reaches the sink once unregisterVideoSink has returned.
  media::unregisterVideoSink(view);
  int frames = sink->count();
  // At the 15 frames a second that the statistics test sees from the preview, 200 ms would bring
  // about three more frames.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(sink->count(), frames);
  EXPECT_GE(frames, 2);
}

// Turns every captured frame grey, as the call window's filter does.
class GreyFilter : public media::IVideoFrameObserver {
 public:
  // 128 is the neutral chroma value, so colour goes while the untouched luma keeps the picture.
  // Chroma planes have half the rows, and the stride covers any padding: a stride of 320 and a
  // height of 480 give 320 * 480 / 2 = 76800 bytes.
  bool onCaptureVideoFrame(VideoFrame& f) override {
    std::memset(f.uBuffer, 128, static_cast<std::size_t>(f.uStride * f.height / 2));
    std::memset(f.vBuffer, 128, static_cast<std::size_t>(f.vStride * f.height / 2));
    ++captured;
    return true;
  }
  bool onRenderVideoFrame(unsigned int, VideoFrame&) override {
    ++rendered;
    return true;
  }
  // Atomic, because the engine calls the observer while the test goes on in its own thread.
  std::atomic<int> captured{0}, rendered{0};
};

TEST_F(SimEngineTest, CapturedFramesChangedByTheObserverAreWhatTheViewShows) {
  Initialise();
  auto sink = std::make_shared<FrameCounter>();
  engine->setupLocalVideo({Bind(sink), rtc::RENDER_MODE_FIT, 0, nullptr});
  media::IMediaEngine* media = nullptr;
  ASSERT_EQ(engine->queryInterface(rtc::QUELVO_IID_MEDIA_ENGINE, reinterpret_cast<void**>(&media)), 0);
  GreyFilter filter;
  media->registerVideoFrameObserver(&filter);
  engine->startPreview();
  for (int i = 0; i < 300 && sink->count() < 3; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // The engine holds only a pointer to filter, a local of this test, so it must be taken back
  // before filter goes out of scope.
  media->registerVideoFrameObserver(nullptr);
  media->release();
  EXPECT_GE(filter.captured.load(), 3);
  std::lock_guard lock(sink->mutex);
  EXPECT_EQ(sink->cornerU, 128);
  EXPECT_EQ(sink->cornerV, 128);
}

// User 1002 leaves at 1.3, before the connection drops at 1.4, so the rejoin at 1.6 may bring back
// only 1001. The waits follow the order of the scenario, and the frames are checked last.
TEST_F(SimEngineTest, AScenarioPlaysUsersVideoChatMutesAndALostConnection) {
  UseScenario(R"({"events": [
      {"at": 0.0, "type": "join", "uid": 1001},
      {"at": 0.0, "type": "join", "uid": 1002},
      {"at": 0.05, "type": "video", "uid": 1001, "width": 320, "height": 240, "fps": 30},
      {"at": 0.05, "type": "video", "uid": 1002, "width": 160, "height": 120, "fps": 15},
      {"at": 0.2, "type": "message", "uid": 1002, "text": "hello there"},
      {"at": 0.25, "type": "mute_audio", "uid": 1001},
      {"at": 1.3, "type": "leave", "uid": 1002, "reason": "dropped"},
      {"at": 1.4, "type": "drop"},
      {"at": 1.6, "type": "rejoin"}]})");
  Initialise();
  // Both views are bound to their uids before the join, when neither user exists yet; the engine
  // has to remember the binding until video starts.
  auto first = std::make_shared<FrameCounter>(), second = std::make_shared<FrameCounter>();
  engine->setupRemoteVideo({Bind(first), rtc::RENDER_MODE_FIT, 1001, nullptr});
  engine->setupRemoteVideo({Bind(second), rtc::RENDER_MODE_FIT, 1002, nullptr});
  engine->joinChannel(nullptr, "demo", nullptr, 5);

  ASSERT_TRUE(events.waitFor("userJoined 1001"));
  ASSERT_TRUE(events.waitFor("decoded 1001 320x240"));
  ASSERT_TRUE(events.waitFor("rendered 1002 160x120"));
  ASSERT_TRUE(events.waitFor("stream 1002 hello there"));
  ASSERT_TRUE(events.waitFor("muteAudio 1001 1"));
  ASSERT_TRUE(events.waitFor("remoteStats 1001 320x240"));
  // The last number is the reason for going offline, here the one for "dropped".
  ASSERT_TRUE(events.waitFor("userOffline 1002 1"));
  ASSERT_TRUE(events.waitFor("connectionLost"));
  ASSERT_TRUE(events.waitFor("rejoin demo 5"));
  // The first "decoded 1001" came before the drop, so waiting for a second proves that the video
  // started anew.
  ASSERT_TRUE(events.waitFor("decoded 1001", 2)) << "video comes back after the rejoin";
  EXPECT_EQ(events.count("decoded 1002"), 1) << "who left stays away";

  std::lock_guard a(first->mutex), b(second->mutex);
  EXPECT_GT(first->frames, 10);
  EXPECT_EQ(first->width, 320);
  EXPECT_EQ(second->width, 160);
  // Packs the two chroma bytes into one number, so that a difference in either shows: 100 and 200
  // give 25800, 200 and 100 give 51300.
  EXPECT_NE(first->cornerU * 256 + first->cornerV, second->cornerU * 256 + second->cornerV)
      << "each user's picture has its own colour";
}

TEST_F(SimEngineTest, SpeakersAreIndicatedWithTheirLevelsAndRemoteVideoCanBeRefused) {
  UseScenario(R"({"events": [
      {"at": 0.0, "type": "join", "uid": 1001},
      {"at": 0.0, "type": "join", "uid": 1002},
      {"at": 0.05, "type": "video", "uid": 1001},
      {"at": 0.1, "type": "speaking", "uid": 1001, "level": 150},
      {"at": 0.1, "type": "speaking", "uid": 1002, "level": 90},
      {"at": 0.8, "type": "mute_audio", "uid": 1002}]})");
  Initialise();
  auto view = std::make_shared<FrameCounter>();
  engine->setupRemoteVideo({Bind(view), rtc::RENDER_MODE_FIT, 1001, nullptr});
  rtc::IRtcEngineParameter* parameters = nullptr;
  ASSERT_EQ(engine->queryInterface(rtc::QUELVO_IID_RTC_ENGINE_PARAMETER, reinterpret_cast<void**>(&parameters)), 0);
  // Asks for a volume report every 100 ms; the wait further down uses these reports as its clock.
  ASSERT_EQ(parameters->setObject("che.audio.volume_indication", R"({"interval":100,"smooth":3})"), 0);
  engine->joinChannel(nullptr, "demo", nullptr, 5);
  // The total is the larger of 150 and 90, not their sum of 240.
  EXPECT_TRUE(events.waitFor("volume 2 150 1001:150 1002:90")) << "each speaker with its level, the loudest as total";
  ASSERT_TRUE(events.waitFor("muteAudio 1002 1"));
  EXPECT_TRUE(events.waitFor("volume 1 150 1001:150")) << "a muted user is heard no more";

  ASSERT_TRUE(testing_support::WaitFor([&] { return view->count() > 5; }, 5000));
  ASSERT_EQ(parameters->setBool("rtc.video.mute_peers", true), 0);
  // Read after the refusal was accepted, so that frames delivered earlier are already in the
  // count.
  int before = view->count();
  // Ten more reports at 100 ms each make the second, during which the picture should stand still.
  EXPECT_TRUE(events.waitFor("volume ", events.count("volume ") + 10)) << "a second passes";
  // The one extra frame allows for one that was already on its way when the count was read.
  EXPECT_LE(view->count(), before + 1) << "no remote video while it is refused";
  ASSERT_EQ(parameters->setBool("rtc.video.mute_peers", false), 0);
  // More than five above the old count means at least five new frames, even if one late frame had
  // slipped in before.
  EXPECT_TRUE(testing_support::WaitFor([&] { return view->count() > before + 5; }, 5000)) << "and back";
  EXPECT_EQ(parameters->setObject("che.audio.user_volume", R"({"uid":1001,"volume":150})"), 0);
  // Uid 0 names no remote user, and the next call's volume is below zero; both must be refused,
  // not ignored.
  EXPECT_EQ(parameters->setObject("che.audio.user_volume", R"({"uid":0,"volume":150})"),
            rtc::ERR_INVALID_PARAMETER_VALUE);
  EXPECT_EQ(parameters->setObject("che.audio.user_volume", R"({"uid":1001,"volume":-1})"),
            rtc::ERR_INVALID_PARAMETER_VALUE);
  parameters->release();
}

// The rate is measured, not copied from the scenario, so a range around the requested 15 is
// accepted. Two reports are awaited, because the first may cover the time in which the video was
// only starting.
TEST_F(SimEngineTest, StatisticsReportTheRealRateAboutEverySecond) {
  UseScenario(R"({"events": [{"at": 0, "type": "join", "uid": 9},
                            {"at": 0, "type": "video", "uid": 9, "width": 640, "height": 480, "fps": 15}]})");
  Initialise();
  engine->startPreview();
  engine->joinChannel(nullptr, "stats", nullptr, 1);
  ASSERT_TRUE(events.waitFor("remoteStats 9", 2, 4000));
  std::string second;
  // Keeps the last matching line, which is the second report or a later one.
  for (const auto& line : events.lines())
    if (line.rfind("remoteStats 9", 0) == 0) second = line;
  int fps = 0;
  // sscanf gives 1 only when the text before the number matches as well, so this also checks the
  // uid and the 640x480 size.
  ASSERT_EQ(std::sscanf(second.c_str(), "remoteStats 9 640x480 %dfps", &fps), 1) << second;
  EXPECT_GE(fps, 12);
  EXPECT_LE(fps, 16);
  EXPECT_TRUE(events.waitFor("localStats 15fps"));
}

// The join event lacks its uid, which makes the parser refuse the whole file. That must not stop
// the user's own join, so both the error and the join line are awaited.
TEST_F(SimEngineTest, ABadScenarioIsReportedAndTheChannelStaysEmpty) {
  UseScenario(R"({"events": [{"type": "join"}]})");
  Initialise();
  engine->joinChannel(nullptr, "room", nullptr, 1);
  ASSERT_TRUE(events.waitFor("error 2 simulation scenario refused"));
  EXPECT_TRUE(events.waitFor("join room 1"));
}

// A stream can be created before joining, but sending on it needs the channel. Lengths of 256 and
// 257 test both sides of the limit.
TEST_F(SimEngineTest, DataStreamNeedsTheChannelAndAtMost256Bytes) {
  Initialise();
  int stream = 0;
  ASSERT_EQ(engine->createDataStream(&stream, true, true), 0);
  EXPECT_NE(stream, 0);
  EXPECT_EQ(engine->sendStreamMessage(stream, "hi", 2), rtc::ERR_NOT_IN_CHANNEL);
  engine->joinChannel(nullptr, "room", nullptr, 1);
  ASSERT_TRUE(events.waitFor("join"));
  EXPECT_EQ(engine->sendStreamMessage(stream, std::string(256, 'x').c_str(), 256), 0);
  EXPECT_TRUE(events.waitFor("streamSettled " + std::to_string(stream))) << "an accepted text is settled";
  EXPECT_EQ(engine->sendStreamMessage(stream, std::string(257, 'x').c_str(), 257), rtc::ERR_DATA_STREAM_TOO_LONG);
  // stream + 1 was never created, so the number itself is refused although the text is short
  // enough.
  EXPECT_EQ(engine->sendStreamMessage(stream + 1, "hi", 2), rtc::ERR_INVALID_ARGUMENT);
  // Of the four sends in this test only the one with 256 bytes was accepted, hence a single
  // settled line.
  EXPECT_EQ(events.count("streamSettled"), 1) << "refused texts are not";
}

// The name becomes part of the test's name, so it has to be unique in the table and made of
// letters and digits only.
struct ParameterCase {
  const char* name;
  std::function<int(rtc::IRtcEngineParameter&)> call;
  bool accepted;
};

// SimEngineTest already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second Test base.
class SimParameterTest : public SimEngineTest, public testing::WithParamInterface<ParameterCase> {};

// Runs without Initialise, so the keys have to be answered by an engine that is merely created.
TEST_P(SimParameterTest, AnswersZeroOnlyWhenItActed) {
  rtc::IRtcEngineParameter* parameters = nullptr;
  ASSERT_EQ(engine->queryInterface(rtc::QUELVO_IID_RTC_ENGINE_PARAMETER, reinterpret_cast<void**>(&parameters)), 0);
  // Compares only zero against non-zero, so a row does not fix which error code a refusal gives.
  EXPECT_EQ(GetParam().call(*parameters) == 0, GetParam().accepted);
  parameters->release();
}

// One unknown key makes a whole setParameters text fail, even beside a key that is accepted alone.
// "[1]" is valid JSON but not an object, so that row tests the shape, not the syntax.
INSTANTIATE_TEST_SUITE_P(
    Keys, SimParameterTest,
    testing::Values(
        ParameterCase{"MuteMe",
                      [](auto& p) { return p.setParameters(R"({"rtc.audio.mute_me":true,"che.audio.mute_me":true})"); },
                      true},
        ParameterCase{
            "VideoSend",
            [](auto& p) { return p.setParameters(R"({"rtc.video.mute_me":false,"che.video.local.send":true})"); },
            true},
        ParameterCase{"UnknownKeyInText",
                      [](auto& p) { return p.setParameters(R"({"rtc.audio.mute_me":true,"no.such":1})"); }, false},
        ParameterCase{"WrongType", [](auto& p) { return p.setParameters(R"({"rtc.audio.mute_me":"yes"})"); }, false},
        ParameterCase{"MalformedJson", [](auto& p) { return p.setParameters(R"({"rtc.audio.mute_me":)"); }, false},
        ParameterCase{"NullText", [](auto& p) { return p.setParameters(nullptr); }, false},
        ParameterCase{"MutePeers", [](auto& p) { return p.setBool("rtc.audio.mute_peers", true); }, true},
        ParameterCase{"StartCapture", [](auto& p) { return p.setUInt("che.video.start_screen_capture", 0x1e4); }, true},
        ParameterCase{"StopCapture", [](auto& p) { return p.setBool("che.video.stop_screen_capture", true); }, true},
        ParameterCase{
            "VolumeIndication",
            [](auto& p) { return p.setObject("che.audio.volume_indication", R"({"interval":1000,"smooth":10})"); },
            true},
        ParameterCase{"VolumeIndicationBad", [](auto& p) { return p.setObject("che.audio.volume_indication", "[1]"); },
                      false},
        ParameterCase{"UnknownBool", [](auto& p) { return p.setBool("nothing", true); }, false},
        ParameterCase{"UnknownInt", [](auto& p) { return p.setInt("nothing", 1); }, false},
        ParameterCase{"NullKey", [](auto& p) { return p.setUInt(nullptr, 1); }, false},
        ParameterCase{"LogFileInMissingFolder",
                      [](auto& p) { return p.setString("rtc.log_file", "/nonexistent/dir/x.log"); }, false}),
    [](const testing::TestParamInfo<ParameterCase>& info) { return std::string(info.param.name); });

TEST_F(SimEngineTest, TheLogHasTimestampedLinesAndNeverTheApplicationId) {
  std::string path = testing::TempDir() + "/sim-" + std::to_string(getpid()) + ".log";
  // Removes a file left by an earlier run with the same process id, whose lines could otherwise
  // satisfy the search.
  std::remove(path.c_str());
  rtc::IRtcEngineParameter* parameters = nullptr;
  engine->queryInterface(rtc::QUELVO_IID_RTC_ENGINE_PARAMETER, reinterpret_cast<void**>(&parameters));
  // The log is opened before Initialise, so that the call which receives the application id is
  // already being logged.
  ASSERT_EQ(parameters->setString("rtc.log_file", path.c_str()), 0);
  parameters->release();
  Initialise("top-secret-app-id");
  engine->joinChannel(nullptr, "room", nullptr, 3);
  ASSERT_TRUE(events.waitFor("join"));
  // The engine is still running here, so its lines must have reached the file by the time the join
  // is reported.
  std::ifstream file(path);
  std::string all((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_NE(all.find("joinChannel: \"room\" as 3"), std::string::npos) << all;
  // Looks for the beginning of the id only, so an id that was logged in shortened form would be
  // found too.
  EXPECT_EQ(all.find("top-secret"), std::string::npos);
  // With a four-digit year in front, as in 2000-01-01, the first dash is at index 4.
  EXPECT_EQ(all[4], '-') << "lines start with the date";
  std::remove(path.c_str());
}

TEST_F(SimEngineTest, DevicesCanBeListedChosenAndTested) {
  Initialise();
  rtc::IAudioDeviceManager* audio = nullptr;
  ASSERT_EQ(engine->queryInterface(rtc::QUELVO_IID_AUDIO_DEVICE_MANAGER, reinterpret_cast<void**>(&audio)), 0);
  rtc::IDeviceCollection* microphones = audio->enumerateRecordingDevices();
  // Two microphones make 0 and 1 the valid indexes; 2 is the first one past the end and must be
  // refused.
  ASSERT_EQ(microphones->getCount(), 2);
  char name[128], id[128];
  ASSERT_EQ(microphones->getDevice(1, name, id), 0);
  EXPECT_NE(microphones->getDevice(2, name, id), 0);
  // Name and id were copied into local arrays, so id can still be used once the collection is
  // released.
  microphones->release();
  EXPECT_EQ(audio->setRecordingDevice(id), 0);
  char current[128];
  audio->getRecordingDevice(current);
  EXPECT_STREQ(current, id);
  EXPECT_NE(audio->setRecordingDevice("no-such-device"), 0);
  // 255 is the highest volume: 256 is refused, and 255 is then set and read back.
  EXPECT_NE(audio->setPlaybackDeviceVolume(256), 0);
  EXPECT_EQ(audio->setPlaybackDeviceVolume(255), 0);
  int volume = 0;
  audio->getPlaybackDeviceVolume(&volume);
  EXPECT_EQ(volume, 255);
  EXPECT_EQ(audio->startRecordingDeviceTest(50), 0);
  // Waits for three reports, to see that the test keeps measuring instead of answering once.
  EXPECT_TRUE(events.waitFor("volume 1", 3));
  audio->stopRecordingDeviceTest();
  EXPECT_NE(audio->startPlaybackDeviceTest("/nonexistent.wav"), 0);
  audio->release();
}

}  // namespace
