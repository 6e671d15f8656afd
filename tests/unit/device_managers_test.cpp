// The device settings' wrappers of the engine's devices, against the recording engine.
#include "engine/device_managers.h"

#include <gtest/gtest.h>

#include <QFile>

#include "engine/engine_facade.h"
#include "support/recording_engine.h"

namespace {

using testing_support::RecordingEngine;
using Calls = std::vector<std::string>;
namespace rtc = quelvo::rtc;

// Puts the recording engine in the real one's place for each test. The managers are locals of the
// test bodies, so they are gone before TearDown counts the engine objects still held.
class DeviceManagersTest : public testing::Test {
 protected:
  void SetUp() override {
    CQVEngineObject::ReplaceEngineForTesting(&engine);
    engine.setDevices(rtc::AUDIO_RECORDING_DEVICE, {{"Built-in", "mic-1"}, {"Гарнитура ☎", "mic-2"}, {"USB", "mic-3"}});
  }
  void TearDown() override {
    // The count is taken while the recording engine is still installed, so it also covers the
    // paths where a Create fails halfway.
    EXPECT_EQ(engine.liveObjects(), 0) << "every engine object obtained is released";
    CQVEngineObject::ReplaceEngineForTesting(nullptr);
  }

  RecordingEngine engine;
};

TEST_F(DeviceManagersTest, ListsTheSnapshotsDevicesInWideTextAndSetsThemInUtf8) {
  CQVMicManager mics;
  ASSERT_TRUE(mics.Create(&engine));
  EXPECT_EQ(mics.GetDeviceCount(), 3u);
  QString name, id;
  ASSERT_TRUE(mics.GetDevice(1, name, id));
  EXPECT_EQ(name, QString::fromUtf8("Гарнитура ☎"));
  EXPECT_EQ(id, u"mic-2"_qs);
  name = u"untouched"_qs;
  // With three devices, index 3 is one past the last. The call fails and leaves the output strings
  // as they were.
  EXPECT_FALSE(mics.GetDevice(3, name, id));
  EXPECT_EQ(name, u"untouched"_qs);
  EXPECT_EQ(mics.GetCurDeviceID(), u"current-device"_qs);

  engine.clearCalls();
  EXPECT_TRUE(mics.SetCurDevice(QString::fromUtf8("ид-2")));
  EXPECT_EQ(engine.calls(), Calls{"audio.setRecordingDevice(\"ид-2\")"});
  // An id cut short could name another device or none, so the 200 characters are refused as a
  // whole.
  EXPECT_FALSE(mics.SetCurDevice(QString(200, u'x'))) << "an id longer than the engine takes is not cut";

  engine.setDevices(rtc::AUDIO_RECORDING_DEVICE, {{"Built-in", "mic-1"}});
  EXPECT_EQ(mics.GetDeviceCount(), 3u) << "a snapshot";
  ASSERT_TRUE(mics.Create(&engine)) << "a second Create closes the first";
  EXPECT_EQ(mics.GetDeviceCount(), 1u);
  // Had the second Create not released what the first obtained, four objects would be alive here.
  EXPECT_EQ(engine.liveObjects(), 2) << "one manager and one collection";
  mics.Close();
  EXPECT_EQ(mics.GetDeviceCount(), 0u);
}

TEST_F(DeviceManagersTest, WithoutAManagerOrDevicesNothingReachesTheEngine) {
  engine.refuseInterface(rtc::QUELVO_IID_VIDEO_DEVICE_MANAGER);
  CQVCameraManager cameras;
  EXPECT_FALSE(cameras.Create(&engine));
  // Here the manager is obtained but listing its devices fails, unlike the cameras above, whose
  // manager is refused outright.
  engine.setResult("audio.enumeratePlaybackDevices", rtc::ERR_FAILED);
  CQVSpeakerManager speakers;
  EXPECT_FALSE(speakers.Create(&engine)) << "a manager without devices is given back";
  // Both failed Creates may have called the engine. Clearing the record here makes the last check
  // speak only for the calls made on the empty managers.
  engine.clearCalls();
  QString name, id;
  EXPECT_FALSE(speakers.GetDevice(0, name, id));
  EXPECT_TRUE(speakers.GetCurDeviceID().isEmpty());
  EXPECT_FALSE(speakers.SetCurDevice(u"x"_qs));
  EXPECT_FALSE(speakers.TestPlaybackDevice(true));
  EXPECT_FALSE(speakers.IsTesting());
  EXPECT_EQ(speakers.GetDeviceVolume(), 0);
  cameras.Close();
  EXPECT_TRUE(engine.calls().empty());
}

TEST_F(DeviceManagersTest, TheMicrophoneTestTakesTheEventsOnlyWhileTheEngineRunsIt) {
  CQVEngineObject* facade = CQVEngineObject::GetEngineObject();
  // 0x100 stands for the window that gets the engine's events outside a test. The microphone test
  // borrows them for its own window and has to hand them back.
  facade->SetMsgHandlerWnd(0x100);
  CQVMicManager mics;
  ASSERT_TRUE(mics.Create(&engine));

  engine.setResult("audio.startRecordingDeviceTest", rtc::ERR_NOT_READY);
  EXPECT_FALSE(mics.TestAudioInputDevice(0x200, true));
  EXPECT_FALSE(mics.IsTesting());
  EXPECT_EQ(facade->GetMsgHandlerWnd(), 0x100u) << "a refused test leaves the target";

  engine.setResult("audio.startRecordingDeviceTest", 0);
  engine.clearCalls();
  EXPECT_TRUE(mics.TestAudioInputDevice(0x200, true));
  // The second start succeeds without effect: the target stays 0x200 rather than 0x300, and the
  // engine's record below holds a single start.
  EXPECT_TRUE(mics.TestAudioInputDevice(0x300, true)) << "already running: nothing changes";
  EXPECT_EQ(facade->GetMsgHandlerWnd(), 0x200u);
  // The volume indication is set before the device test starts, and the parameter interface
  // obtained for it is released straight away.
  EXPECT_EQ(engine.calls(), (Calls{"queryInterface(3)",
                                   "parameters.setObject(\"che.audio.volume_indication\",\"{\"interval\":1000,"
                                   "\"smooth\":10}\")",
                                   "parameters.release()", "audio.startRecordingDeviceTest(1000)"}));
  // The interval changes while the microphone test runs. Close must bring back this newer value of
  // 250, not the one that held when the test began.
  facade->SetSpeakerLevelsInterval(250);  // the call's, meanwhile
  mics.Close();
  EXPECT_FALSE(mics.IsTesting()) << "closing stops the test";
  EXPECT_EQ(facade->GetMsgHandlerWnd(), 0x100u) << "and gives the events back";
  EXPECT_EQ(engine.callsStartingWith("parameters.setObject").back(),
            "parameters.setObject(\"che.audio.volume_indication\",\"{\"interval\":250,\"smooth\":3}\")")
      << "and the call's volume indication";
  engine.clearCalls();
  // Stopping is a success even when no test runs, so a caller need not ask IsTesting first.
  EXPECT_TRUE(mics.TestAudioInputDevice(0, false));
  EXPECT_TRUE(engine.calls().empty()) << "stopping a test that does not run calls nothing";
}

TEST_F(DeviceManagersTest, TheSpeakerTestPlaysTheProgramsSoundWrittenToAFile) {
  CQVSpeakerManager speakers;
  ASSERT_TRUE(speakers.Create(&engine));
  engine.clearCalls();
  ASSERT_TRUE(speakers.TestPlaybackDevice(true));
  // The sound reaches the engine as a path, so the test reads the file at that path and then
  // expects the very same path in the engine's call.
  QString path = speakers.TestSoundPath();
  EXPECT_TRUE(path.endsWith(u"/test.wav"_qs));
  QFile sound(path);
  ASSERT_TRUE(sound.open(QIODevice::ReadOnly));
  EXPECT_TRUE(sound.read(4) == "RIFF");
  EXPECT_EQ(engine.calls(), Calls{"audio.startPlaybackDeviceTest(\"" + path.toStdString() + "\")"});
  EXPECT_TRUE(speakers.TestPlaybackDevice(false));
  EXPECT_EQ(engine.calls().back(), "audio.stopPlaybackDeviceTest()");
  EXPECT_FALSE(speakers.IsTesting());

  // A refused start must not leave the manager believing that a test runs.
  engine.setResult("audio.startPlaybackDeviceTest", rtc::ERR_FAILED);
  EXPECT_FALSE(speakers.TestPlaybackDevice(true));
  EXPECT_FALSE(speakers.IsTesting());
}

}  // namespace
