// What the call window shows of the other users' states: a microphone-off mark, the placeholder with
// the uid while a camera is off, "Reconnecting..." for a user whose video stalled, and a notice while
// our own connection is lost. With nothing to mark, every pixel is what it was.
#include <QApplication>
#include <QImage>
#include <QWheelEvent>

#include "ui/call_window_fixture.h"

namespace {

using quelvo::rtc::IRtcEngineEventHandler;

// A user's first decoded frame is what gives them a surface. The tests rely on the order of these
// calls: the first user decoded is on RemoteSurface(0), the next on RemoteSurface(1).
void Decoded(IRtcEngineEventHandler& h, unsigned uid) { h.onFirstRemoteVideoDecoded(uid, 640, 480, 0); }
// One periodic report on a user's video. The frame rate alone varies between the tests; the other
// figures are fixed filler.
void Stats(IRtcEngineEventHandler& h, unsigned uid, int frameRate) {
  h.onRemoteVideoStats({uid, 40, 640, 480, 500, frameRate});
}

// Pixels of the mark's red stroke in the surface's top-left corner.
int RedPixelsInTheCorner(CQVVideoWnd& surface) {
  QImage shown = surface.grab().toImage();
  int red = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) {
      QColor pixel = shown.pixelColor(x, y);
      // The comparison counts as 0 or 1. A pixel is red when its red part is above 180 and both
      // others are below 120, which leaves out greys and white, whose three parts are equal.
      red += pixel.red() > 180 && pixel.green() < 120 && pixel.blue() < 120;
    }
  return red;
}

TEST_F(CallWindowTest, AMutedMicrophoneIsMarkedOnItsUsersSurfaceUntilUnmuted) {
  RunCall([&] {
    Fire([](auto& h) {
      Decoded(h, 7);
      Decoded(h, 9);
    });
    CQVVideoWnd& seven = dlg.RemoteSurface(0);
    ASSERT_EQ(seven.GetUserId(), 7u);
    // Taken before the mute, as the picture that unmuting has to restore pixel for pixel.
    QImage unmarked = seven.grab().toImage();
    EXPECT_EQ(RedPixelsInTheCorner(seven), 0);

    Fire([](auto& h) { h.onUserMuteAudio(7, true); });
    EXPECT_TRUE(seven.Marks().microphoneMuted);
    EXPECT_GT(RedPixelsInTheCorner(seven), 10) << "the struck-through microphone";
    EXPECT_FALSE(dlg.RemoteSurface(1).Marks().microphoneMuted) << "only the muted user's surface";

    Fire([](auto& h) { h.onUserMuteAudio(7, false); });
    EXPECT_EQ(seven.grab().toImage(), unmarked) << "unmuted, the surface is as it was";
  });
}

TEST_F(CallWindowTest, ACameraTurnedOffShowsThePlaceholderWithTheUid) {
  RunCall([&] {
    // Muted before its video was listed: the mark waits for its surface.
    Fire([](auto& h) {
      h.onUserMuteAudio(9, true);
      Decoded(h, 7);
      Decoded(h, 9);
      h.onUserMuteVideo(7, true);
    });
    EXPECT_EQ(dlg.RemoteSurface(0).Marks().insteadOfPicture, u"7"_qs);
    EXPECT_TRUE(dlg.RemoteSurface(1).Marks().microphoneMuted);
    // The uid's white caption under the placeholder picture (whose greys stay below 170).
    QImage shown = dlg.RemoteSurface(0).grab().toImage();
    QRect client = dlg.RemoteSurface(0).rect();
    int white = 0;
    // Rows 48 to 69 below the middle are searched over the full width. The limit of 200 lies well
    // above the placeholder's greys, so what is counted is the caption.
    for (int y = client.height() / 2 + 48; y < client.height() / 2 + 70; ++y)
      for (int x = 0; x < client.width(); ++x) white += shown.pixelColor(x, y).lightness() > 200;
    EXPECT_GT(white, 10) << "no caption under the placeholder";

    Fire([](auto& h) { h.onUserMuteVideo(7, false); });
    EXPECT_TRUE(dlg.RemoteSurface(0).Marks().insteadOfPicture.isEmpty());
    // User 9 was muted at the start and never unmuted. Leaving has to drop that state, or the mark
    // would be back when the same uid is decoded again. User 7 stays on surface 0, so user 9
    // returns to surface 1.
    Fire([](auto& h) { h.onUserOffline(9, 0); });
    Fire([](auto& h) { Decoded(h, 9); });
    EXPECT_FALSE(dlg.RemoteSurface(1).Marks().microphoneMuted) << "a user who left and came back starts afresh";
  });
}

TEST_F(CallWindowTest, VideoThatStallsSaysReconnectingUntilFramesComeAgain) {
  RunCall([&] {
    Fire([](auto& h) {
      Decoded(h, 7);
      // The report with 15 frames comes first, so the zero after it is a change from running video
      // to none.
      Stats(h, 7, 15);
      Stats(h, 7, 0);
    });
    CQVVideoWnd& seven = dlg.RemoteSurface(0);
    EXPECT_TRUE(seven.Marks().insteadOfPicture.isEmpty()) << "one report without frames is no stall yet";
    // The second report in a row without frames makes it a stall; a single one with frames, below,
    // ends it.
    Fire([](auto& h) { Stats(h, 7, 0); });
    EXPECT_EQ(seven.Marks().insteadOfPicture, u"Reconnecting..."_qs);
    Fire([](auto& h) { Stats(h, 7, 12); });
    EXPECT_TRUE(seven.Marks().insteadOfPicture.isEmpty()) << "the picture is back";
    Fire([](auto& h) {
      // Two empty reports would be a stall for a camera that is on. Here the placeholder must keep
      // the uid and not change to the reconnecting text.
      h.onUserMuteVideo(7, true);
      Stats(h, 7, 0);
      Stats(h, 7, 0);
    });
    EXPECT_EQ(seven.Marks().insteadOfPicture, u"7"_qs) << "a camera that is off has not stalled";
  });
}

TEST_F(CallWindowTest, WhoeverSpeaksGetsAnOutlineInTheTitleBandsColour) {
  RunCall([&] {
    Fire([](auto& h) {
      Decoded(h, 7);
      Decoded(h, 9);
    });
    CQVVideoWnd& seven = dlg.RemoteSurface(0);
    QImage quiet = seven.grab().toImage();
    // An entry holds a uid and that user's volume, so this reports user 7 as loud and says nothing
    // of user 9.
    quelvo::rtc::AudioVolumeInfo loud[] = {{7, 150}};
    Fire([&](auto& h) { h.onAudioVolumeIndication(loud, 1, 150); });
    EXPECT_TRUE(seven.Marks().speaking);
    EXPECT_FALSE(dlg.RemoteSurface(1).Marks().speaking);
    QImage shown = seven.grab().toImage();
    // One pixel in from the left edge at half height, away from the corners where the other marks
    // are drawn.
    EXPECT_EQ(shown.pixelColor(1, shown.height() / 2), platform::ToQColor(CQVVideoWnd::kSpeakingOutline));
    EXPECT_EQ(dlg.LayoutMode(), layout::kGrid) << "the layout does not jump to the speaker";
    // Quiet again: the outline goes once the hold has passed.
    EXPECT_TRUE(testing_support::pumpUntil(
        [&] {
          // Silence is reported anew on each poll, as in a running call, so the outline may go on
          // a report or on its own. The limit is a ceiling; the wait ends once the mark is gone.
          Fire([](auto& h) { h.onAudioVolumeIndication(nullptr, 0, 0); });
          return !seven.Marks().speaking;
        },
        10000));
    EXPECT_EQ(seven.grab().toImage(), quiet);
  });
}

TEST_F(CallWindowTest, SpeakingIntoAMutedMicrophoneIsToldInANotice) {
  RunCall([&] {
    // Uid 0 in a volume report stands for the local user.
    quelvo::rtc::AudioVolumeInfo local[] = {{0, 150}};
    auto speak = [&] { Fire([&](auto& h) { h.onAudioVolumeIndication(local, 1, 150); }); };
    // Eight loud reports while unmuted must have no effect; the same reports after the microphone
    // command below lead to the notice.
    for (int i = 0; i < 8; ++i) speak();
    EXPECT_FALSE(dlg.Notice().isVisible()) << "not muted";
    Command(cmd::Microphone);
    EXPECT_TRUE(testing_support::pumpUntil(
        [&] {
          // Speech has to go on for a while before the notice comes, so reports are fed in until
          // it is visible.
          speak();
          return dlg.Notice().isVisible();
        },
        10000))
        << "a second of speech while muted";
    EXPECT_EQ(dlg.Notice().Text(), u"Your microphone is muted"_qs);
    EXPECT_FALSE(dlg.Notice().Lasting()) << "a short notice";
  });
}

// Turns the wheel over the widget by notches (positive: away from the user).
void Wheel(QWidget& widget, int notches) {
  QPointF at(widget.width() / 2.0, widget.height() / 2.0);
  // Qt counts 120 units of angle for one notch of a common wheel. Several notches are sent as a
  // single event, so -3 arrives as -360 and the receiver has to scale by it.
  QWheelEvent event(at, widget.mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(&widget, &event);
}

TEST_F(CallWindowTest, TheWheelOverASurfaceSetsItsUsersVolumeAndShowsIt) {
  RunCall([&] {
    Fire([](auto& h) {
      Decoded(h, 7);
      Decoded(h, 9);
    });
    CQVVideoWnd& seven = dlg.RemoteSurface(0);
    engine.clearCalls();
    // A notch is worth 10 and a user starts at 100, so this gives 110. The next three turns give
    // 110 - 30 = 80, then 80 + 300 cut to 200, then 200 - 300 cut to 0.
    Wheel(seven, 1);
    EXPECT_EQ(
        engine.callsStartingWith("parameters.setObject"),
        std::vector<std::string>{"parameters.setObject(\"che.audio.user_volume\",\"{\"uid\":7,\"volume\":110}\")"});
    EXPECT_EQ(seven.VolumeShown(), u"Volume 110 %"_qs);
    Wheel(seven, -3);
    EXPECT_EQ(seven.VolumeShown(), u"Volume 80 %"_qs);
    Wheel(seven, 30);
    EXPECT_EQ(seven.VolumeShown(), u"Volume 200 %"_qs) << "at most twice what is received";
    Wheel(seven, -30);
    EXPECT_EQ(seven.VolumeShown(), u"Volume 0 %"_qs);
    EXPECT_TRUE(dlg.RemoteSurface(1).VolumeShown().isEmpty()) << "the others keep theirs";
    EXPECT_EQ(CQVEngineObject::GetEngineObject()->UserVolume(9), 100);

    // Silencing everyone and back leaves each user's own volume.
    Command(cmd::Speaker);
    Command(cmd::Speaker);
    // User 7 was turned down to 0 before. A speaker command that put everyone back to 100 would
    // show here.
    EXPECT_EQ(CQVEngineObject::GetEngineObject()->UserVolume(7), 0);
    EXPECT_TRUE(testing_support::pumpUntil([&] { return seven.VolumeShown().isEmpty(); }, 10000))
        << "shown for two seconds";
  });
}

TEST_F(CallWindowTest, ReceivingNoVideoShowsEveryUsersPlaceholderUntilChosenAgain) {
  RunCall([&] {
    Fire([](auto& h) {
      Decoded(h, 7);
      Decoded(h, 9);
    });
    engine.clearCalls();
    Command(cmd::ReceiveNoVideo);
    // One call covers all users. The list is compared whole, so a call for each user in its place
    // would fail.
    EXPECT_EQ(engine.callsStartingWith("parameters.setBool"),
              std::vector<std::string>{"parameters.setBool(\"rtc.video.mute_peers\",true)"});
    EXPECT_EQ(dlg.RemoteSurface(0).Marks().insteadOfPicture, u"7"_qs);
    EXPECT_EQ(dlg.RemoteSurface(1).Marks().insteadOfPicture, u"9"_qs);
    Fire([](auto& h) { Decoded(h, 11); });
    EXPECT_EQ(dlg.RemoteSurface(2).Marks().insteadOfPicture, u"11"_qs) << "a user who comes meanwhile too";
    Command(cmd::ReceiveNoVideo);
    // The record was not cleared in between and holds the first call too, so the last entry is the
    // one to look at.
    EXPECT_EQ(engine.callsStartingWith("parameters.setBool").back(),
              "parameters.setBool(\"rtc.video.mute_peers\",false)");
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(dlg.RemoteSurface(i).Marks().insteadOfPicture.isEmpty());
  });
}

TEST_F(CallWindowTest, AUsersNameFromTheHostShowsOnTheirSurfaceAndInTheChat) {
  RunCall([&] {
    Fire([](auto& h) {
      Decoded(h, 7);
      Decoded(h, 9);
      // The message arrives before the name is known. The line already in the chat must change
      // with the name, and change back to the uid when the name is taken away.
      h.onStreamMessage(7, 1, "hi", 2);
    });
    CQVVideoWnd& seven = dlg.RemoteSurface(0);
    QImage unnamed = seven.grab().toImage();
    dlg.SetUserName(7, u"Ann Lee"_qs);
    EXPECT_EQ(seven.Marks().name, u"Ann Lee"_qs);
    EXPECT_TRUE(dlg.RemoteSurface(1).Marks().name.isEmpty());
    // The name's box in the statistics overlay's blue, in the bottom-left corner.
    QImage shown = seven.grab().toImage();
    EXPECT_EQ(shown.pixelColor(8, shown.height() - 10), platform::ToQColor(CQVInfoWnd::kBackground));
    EXPECT_EQ(dlg.ChatPanel().History().Lines(), QStringList{u"Ann Lee: hi"_qs}) << "the chat's lines use it";
    Fire([](auto& h) { h.onUserMuteVideo(7, true); });
    EXPECT_EQ(seven.Marks().insteadOfPicture, u"Ann Lee"_qs) << "the camera-off placeholder names the user";
    Fire([](auto& h) { h.onUserMuteVideo(7, false); });
    // An empty name removes the old one. The camera was turned on again just before, since the
    // picture compared below was taken without a placeholder.
    dlg.SetUserName(7, QString());
    EXPECT_EQ(seven.grab().toImage(), unnamed) << "without a name the surface is as it was";
    EXPECT_EQ(dlg.ChatPanel().History().Lines(), QStringList{u"7: hi"_qs});
  });
}

TEST_F(CallWindowTest, ALostConnectionIsToldUntilTheCallIsBack) {
  RunCall([&] {
    Fire([](auto& h) { Decoded(h, 7); });
    quelvo::rtc::AudioVolumeInfo loud[] = {{7, 150}};
    Fire([&](auto& h) { h.onAudioVolumeIndication(loud, 1, 150); });
    // Makes sure the mark is there first; otherwise its absence after the loss would prove
    // nothing. No silent report is sent in between, so the loss itself has to clear it.
    ASSERT_TRUE(dlg.RemoteSurface(0).Marks().speaking);
    Fire([](auto& h) { h.onConnectionLost(); });
    EXPECT_FALSE(dlg.RemoteSurface(0).Marks().speaking) << "nobody is heard while the connection is lost";
    EXPECT_TRUE(dlg.Notice().isVisible());
    EXPECT_EQ(dlg.Notice().Text(), u"Reconnecting..."_qs);
    EXPECT_TRUE(dlg.Notice().Lasting()) << "until the call is back, not for five seconds";
    Fire([](auto& h) { h.onRejoinChannelSuccess("room-7", 26, 0); });
    // Checked right after the event, without waiting: rejoining takes the notice down itself.
    EXPECT_FALSE(dlg.Notice().isVisible());
  });
}

}  // namespace
