// The device settings dialog in the call window, against a recording engine: what it shows, what
// Confirm and Cancel do, the three tests, and where the engine's events go meanwhile.
#include <QFontMetrics>
#include <QTest>

#include "quelvo/video_sink.h"
#include "support/pump.h"
#include "ui/call_window_fixture.h"

namespace {

using Calls = std::vector<std::string>;
namespace rtc = quelvo::rtc;

class DeviceDlgTest : public CallWindowTest {
 protected:
  // The engine gets its device lists here, before a test can open the dialog. The microphone list
  // has an entry with the id "current-device", which is the one in use. The speaker and camera
  // lists have none, so those two drop-downs open without a selection, and several tests below
  // depend on that.
  void SetUp() override {
    CallWindowTest::SetUp();
    engine.setDevices(rtc::AUDIO_RECORDING_DEVICE, {{"Built-in", "mic-1"}, {"Headset", "current-device"}});
    engine.setDevices(rtc::AUDIO_PLAYOUT_DEVICE, {{"Speakers", "out-1"}});
    engine.setDevices(rtc::VIDEO_CAPTURE_DEVICE, {{"Webcam", "cam-1"}, {"Grabber", "cam-2"}});
  }
  CDeviceDlg& Dialog() { return dlg.DeviceDialog(); }
  // Sends the menu command and then runs the pending events before it looks at the dialog. A
  // failed assertion here returns from this helper alone; the calling test goes on.
  void Open() {
    Command(cmd::DeviceSettings);
    testing_support::pumpEvents();
    ASSERT_TRUE(Dialog().isVisible());
  }
  void Click(QWidget& control) { QTest::mouseClick(&control, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5)); }
  // Chooses a row of a drop-down as a user does.
  void Choose(CQVComboBox& box, int row) {
    QTest::mouseClick(&box, Qt::LeftButton, Qt::NoModifier, QPoint(50, 11));
    // The list is clicked after the box, in the list's own coordinates. Rows are 22 pixels high
    // and the added 11 aims at a row's middle: row 1 gives y = 33, halfway down the band from 22
    // to 44.
    QTest::mouseClick(&box.List(), Qt::LeftButton, Qt::NoModifier, QPoint(30, row * 22 + 11));
  }
};

TEST_F(DeviceDlgTest, ShowsTheDevicesAndVolumesCentredOverTheCallWindow) {
  RunCall([&] {
    EXPECT_FALSE(Dialog().isVisible());
    Open();
    EXPECT_EQ(Dialog().size(), QSize(512, 640));
    // The offset is taken between the two windows, so it holds wherever the call window stands:
    // (960 - 512) / 2 = 224 across and (720 - 640) / 2 = 40 down.
    EXPECT_EQ(Dialog().geometry().topLeft() - dlg.geometry().topLeft(), QPoint((960 - 512) / 2, (720 - 640) / 2))
        << "centred exactly";
    EXPECT_EQ(Dialog().MicList().Count(), 2);
    EXPECT_EQ(Dialog().MicList().GetSelection(), 1) << "the device in use";
    EXPECT_EQ(Dialog().CameraList().GetSelection(), -1) << "no camera matches the one in use";
    EXPECT_EQ(Dialog().MicTestLink().GetWindowText(), u"Test"_qs);
    EXPECT_EQ(Dialog().ConfirmButton().GetWindowText(), u"Confirm"_qs);
    EXPECT_EQ(Dialog().CancelButton().GetWindowText(), u"Cancel"_qs);
    QImage shown = Dialog().grab().toImage();
    EXPECT_EQ(shown.pixelColor(256 - 30, 60), QColor(216, 216, 216)) << "the microphone group's frame";
    EXPECT_EQ(shown.pixelColor(5, 5), QColor(255, 255, 255));
  });
  // Checked after RunCall has returned, when the call is over; nothing in the body closed the
  // dialog.
  EXPECT_FALSE(Dialog().isVisible()) << "hanging up hides it";
}

// Font heights are character-cell heights (ascent and descent), not em sizes: in em sizes the text
// was some 12 % larger, and the German label "Lautsprecher" ran under the speaker list.
TEST_F(DeviceDlgTest, FontsHaveTheCellsTheirHeightsGiveAndTheLongestLabelFits) {
  RunCall([&] {
    Open();
    EXPECT_NEAR(QFontMetrics(Dialog().MicTestLink().font()).height(), 17, 1);
    EXPECT_NEAR(QFontMetrics(Dialog().ConfirmButton().font()).height(), 16, 1);
    QFontMetrics list(Dialog().SpeakerList().TextFont());
    EXPECT_NEAR(list.height(), 15, 1);
    // The group labels are drawn in the list font from x = 80.
    EXPECT_LE(80 + list.horizontalAdvance(u"Lautsprecher"_qs), Dialog().SpeakerList().x());
  });
}

TEST_F(DeviceDlgTest, ConfirmAppliesTheChoicesAndCancelNothing) {
  RunCall([&] {
    Open();
    Choose(Dialog().CameraList(), 1);
    Dialog().MicVolume().SetPos(200);
    // Cleared after the choices are made, so the checks below cover what Cancel itself sends.
    engine.clearCalls();
    Click(Dialog().CancelButton());
    EXPECT_FALSE(Dialog().isVisible());
    EXPECT_TRUE(engine.callsStartingWith("audio.set").empty());
    EXPECT_TRUE(engine.callsStartingWith("video.set").empty());

    Open();
    // Reopening reads the state from the engine again. The camera in use is still not in the list,
    // so the selection is back to none instead of row 1.
    EXPECT_EQ(Dialog().CameraList().GetSelection(), -1) << "a choice not confirmed is gone";
    Choose(Dialog().CameraList(), 1);
    Choose(Dialog().MicList(), 0);
    Dialog().MicVolume().SetPos(200);
    engine.clearCalls();
    // The key goes to the dialog itself, not to a button, and has to act as Confirm.
    QTest::keyClick(&Dialog(), Qt::Key_Return);
    EXPECT_FALSE(Dialog().isVisible());
    // The whole list is compared, so order and absence count: both volumes go out before the
    // device, the untouched speaker volume is sent as 128, and no playback device is set.
    EXPECT_EQ(engine.callsStartingWith("audio.set"),
              (Calls{"audio.setRecordingDeviceVolume(200)", "audio.setPlaybackDeviceVolume(128)",
                     "audio.setRecordingDevice(\"mic-1\")"}))
        << "the speaker list has no choice: its device stays";
    EXPECT_EQ(engine.callsStartingWith("video.set"), Calls{"video.setDevice(\"cam-2\")"});
  });
}

TEST_F(DeviceDlgTest, TheMicrophoneTestShowsTheLevelAndPassesEveryOtherEventOn) {
  RunCall([&] {
    Open();
    Click(Dialog().MicTestLink());
    ASSERT_TRUE(Dialog().IsMicTestRunning());
    EXPECT_EQ(Dialog().MicTestLink().GetWindowText(), u"Stop"_qs);
    // While the microphone test runs, the dialog takes the engine's events in place of the call
    // window. It uses the volume for its meter and has to hand on the other two, or the user and
    // the chat line would be lost.
    Fire([](auto& h) {
      h.onAudioVolumeIndication(nullptr, 0, 255);
      h.onFirstRemoteVideoDecoded(7, 640, 480, 0);
      h.onStreamMessage(7, 1, "hi", 2);
    });
    EXPECT_EQ(Dialog().TestArea().GetVolume(), 100) << "the engine's full scale is the meter's";
    EXPECT_EQ(dlg.Users().Count(), 1) << "the call window still hears of users";
    EXPECT_EQ(dlg.ChatPanel().History().Lines(), QStringList{u"7: hi"_qs});
    // The meter runs from 0 to 100 and the engine from 0 to 255: 128 * 100 / 255 is 50.2, shown as
    // 50.
    Fire([](auto& h) { h.onAudioVolumeIndication(nullptr, 0, 128); });
    EXPECT_EQ(Dialog().TestArea().GetVolume(), 50);

    // Escape closes the dialog with the test still running, so closing must also stop the test,
    // give the events back to the call window and reset the link's text.
    QTest::keyClick(&Dialog(), Qt::Key_Escape);
    EXPECT_FALSE(Dialog().isVisible());
    EXPECT_FALSE(Dialog().IsMicTestRunning());
    EXPECT_EQ(CQVEngineObject::GetEngineObject()->GetMsgHandlerWnd(), dlg.GetSafeHwnd());
    EXPECT_EQ(Dialog().MicTestLink().GetWindowText(), u"Test"_qs);

    engine.setResult("audio.startRecordingDeviceTest", rtc::ERR_NOT_READY);
    Open();
    Click(Dialog().MicTestLink());
    EXPECT_FALSE(Dialog().IsMicTestRunning());
    EXPECT_EQ(Dialog().MicTestLink().GetWindowText(), u"Test"_qs) << "a refused start changes nothing";
    // The events must not stay redirected to the dialog when the test never started.
    EXPECT_EQ(CQVEngineObject::GetEngineObject()->GetMsgHandlerWnd(), dlg.GetSafeHwnd());
  });
}

TEST_F(DeviceDlgTest, TheCameraTestGivesTheLocalVideoBackToTheCallWindow) {
  RunCall([&] {
    Open();
    engine.clearCalls();
    Click(Dialog().CameraTestLink());
    EXPECT_TRUE(Dialog().IsCameraTestRunning());
    platform::HWND preview = Dialog().TestArea().GetPreviewWindow().GetSafeHwnd();
    // One 64 x 48 picture in three planes; the two colour planes have half the width and half the
    // height, hence 32 x 24 and the strides 64, 32 and 32 below.
    std::vector<std::uint8_t> y(64 * 48, 235), u(32 * 24, 128), v(32 * 24, 128);
    ASSERT_TRUE(quelvo::media::deliverVideoFrame(preview, {64, 48, y.data(), u.data(), v.data(), 64, 32, 32, 0}, 1));
    // Delivering a frame does not show it at once, so events are run until the preview window has
    // it.
    ASSERT_TRUE(testing_support::pumpUntil([&] { return Dialog().TestArea().GetPreviewWindow().HasVideo(); }));
    EXPECT_EQ(engine.calls(),
              (Calls{"setupLocalVideo({view=" + std::to_string(preview) + ",mode=1,uid=0,null})", "startPreview()"}));
    engine.clearCalls();
    // The second click stops the test. The local video moves back to the call window's surface,
    // with that surface's mode 2 in place of the test's mode 1.
    Click(Dialog().CameraTestLink());
    EXPECT_FALSE(Dialog().IsCameraTestRunning());
    EXPECT_EQ(engine.calls(), (Calls{"setupLocalVideo({view=" + std::to_string(dlg.LocalSurface().GetSafeHwnd()) +
                                         ",mode=2,uid=0,null})",
                                     "startPreview()"}))
        << "the preview keeps running in the call window";
    EXPECT_FALSE(Dialog().TestArea().GetPreviewWindow().HasVideo()) << "a stopped test keeps its last picture";

    // Two tests are left running at once when the body ends, so the hang-up has both to stop.
    Click(Dialog().SpeakerTestLink());
    EXPECT_TRUE(Dialog().IsSpeakerTestRunning());
    Click(Dialog().CameraTestLink());
  });
  EXPECT_FALSE(Dialog().IsSpeakerTestRunning()) << "hanging up stops every test";
  EXPECT_FALSE(Dialog().IsCameraTestRunning());
}

TEST_F(DeviceDlgTest, APluggedInDeviceShowsAndTheChoiceNotYetConfirmedStays) {
  RunCall([&] {
    Open();
    Choose(Dialog().CameraList(), 1);
    // This changes only what the engine lists; the event below makes the dialog read it again. The
    // new camera takes row 0 and moves "Grabber" from row 1 to row 2, so a selection kept by row
    // number would now name "Webcam". The check therefore compares the text.
    engine.setDevices(rtc::VIDEO_CAPTURE_DEVICE, {{"New camera", "cam-0"}, {"Webcam", "cam-1"}, {"Grabber", "cam-2"}});
    Fire([](auto& h) { h.onVideoDeviceStateChanged("cam-0", rtc::VIDEO_CAPTURE_DEVICE, 1); });
    EXPECT_EQ(Dialog().CameraList().Count(), 3);
    EXPECT_EQ(Dialog().CameraList().GetItemText(Dialog().CameraList().GetSelection()), u"Grabber"_qs);
  });
}

}  // namespace
