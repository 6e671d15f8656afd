/*
 * Runs the call window through whole calls against a recording engine and checks the order of the
 * engine calls, the window's look and position, and the ways a call can or cannot end. Most tests
 * hand RunCall a body that runs while the window is in its modal loop; the hang-up follows, and
 * RunCall returns the modal result. The window is destroyed by then, so what a test needs from the
 * live window is read inside the body and kept in outer variables. Two tests call DoModal
 * directly, because they end the call by another route.
 */
#include "callwindow/video_dlg.h"

#include <gtest/gtest.h>

#include <QTest>

#include "callwindow/command_ids.h"
#include "engine/engine_facade.h"
#include "support/pump.h"
#include "support/recording_engine.h"
#include "ui/call_window_fixture.h"

namespace {

using Calls = std::vector<std::string>;

QColor Pixel(const QImage& image, int x, int y) { return image.pixelColor(x, y); }

using VideoDlgTest = CallWindowTest;

TEST_F(VideoDlgTest, InitialisesTheEngineInOrderAndJoins) {
  // An empty body: the call starts and ends, and the record then holds the start-up calls at its
  // front.
  RunCall([] {});
  std::string local = "{view=" + std::to_string(dlg.LocalSurface().GetSafeHwnd()) + ",mode=2,uid=26,null}";
  Calls calls = engine.calls();
  // The chat panel makes its data stream when it is created, before the engine is initialised.
  Calls expectedStart = {
      "createDataStream(true,true)",
      "initialize(handler,\"app-secret\")",
      "enableVideo()",
      "queryInterface(3)",
  };
  // The sizes are asserted before slicing, since iterators past the end of a shorter record would
  // be undefined behaviour.
  ASSERT_GE(calls.size(), 13u);
  EXPECT_EQ(Calls(calls.begin(), calls.begin() + 4), expectedStart);
  // Only the beginnings of these two are compared; the paths that follow depend on the machine.
  EXPECT_TRUE(calls[4].starts_with("parameters.convertPath(")) << calls[4];
  EXPECT_TRUE(calls[5].starts_with("parameters.setString(\"rtc.log_file\"")) << calls[5];
  Calls expectedRest = {
      "parameters.release()",           "enableLastmileTest()", "setVideoProfile(40,false)",           "enableVideo()",
      "setupLocalVideo(" + local + ")", "startPreview()",       "joinChannel(null,\"room-7\",null,26)"};
  // Seven calls, at indexes 6 to 12, with joining last: video is set up and the preview started
  // before the channel is entered.
  EXPECT_EQ(Calls(calls.begin() + 6, calls.begin() + 13), expectedRest);
  ASSERT_GE(calls.size(), 15u);
  EXPECT_EQ(calls[14], "parameters.setObject(\"che.audio.volume_indication\",\"{\"interval\":200,\"smooth\":3}\")")
      << "then the speakers' levels are asked for";
}

TEST_F(VideoDlgTest, IsABorderlessToolWindowCentredWithTheTitleBand) {
  RunCall([&] {
    EXPECT_EQ(dlg.size(), QSize(960, 720));
    // Expects a screen of 1920 x 1080, which puts the window at (480, 180).
    EXPECT_EQ(dlg.pos(), QPoint((1920 - 960) / 2, (1080 - 720) / 2));
    EXPECT_TRUE(dlg.windowFlags() & Qt::FramelessWindowHint);
    // Qt::Tool shares bits with Qt::Dialog and Qt::Popup, so the type is masked out and compared
    // as a whole; testing with & alone would also pass for a dialog.
    EXPECT_EQ(dlg.windowFlags() & Qt::WindowType_Mask, Qt::Tool) << "no taskbar entry";
    EXPECT_EQ(dlg.GetWindowText(), u"Weekly call  "_qs) << "the title is kept as given";
    EXPECT_EQ(CQVEngineObject::GetEngineObject()->GetMsgHandlerWnd(), dlg.GetSafeHwnd());
    // The rectangle is given by its edges: the video starts under the 24 pixel band and ends at
    // 648, which leaves 720 - 648 = 72 pixels for the toolbar.
    EXPECT_EQ(dlg.GetVideoArea(), (platform::Rect{0, 24, 960, 648}));

    QImage image = dlg.grab().toImage();
    EXPECT_EQ(Pixel(image, 3, 3), QColor(0, 160, 239));
    EXPECT_EQ(Pixel(image, 959, 23), QColor(0, 160, 239));
    EXPECT_EQ(Pixel(image, 3, 24), QColor(0, 0, 0))
        << "the band is exactly 24 pixels high; the surface's border follows";
    EXPECT_EQ(Pixel(image, 0, 400), QColor(0, 0, 0)) << "a thin border around the surface";
    EXPECT_EQ(Pixel(image, 3, 25), QColor(88, 88, 88)) << "the surface's client area starts inside its border";
    EXPECT_EQ(Pixel(image, 20, 700), QColor(38, 38, 38)) << "the toolbar band";
    int white = 0;
    for (int x = 380; x < 580; ++x)
      for (int y = 0; y < 24; ++y) white += Pixel(image, x, y).lightness() > 200;
    EXPECT_GT(white, 30) << "the title is drawn in white in the middle of the band";
    // A title drawn from the left would leave text pixels in this row. The assertion stops at the
    // first wrong pixel instead of reporting up to 300.
    for (int x = 0; x < 300; ++x) ASSERT_EQ(Pixel(image, x, 12), QColor(0, 160, 239)) << "text is centred, x=" << x;
  });
}

TEST_F(VideoDlgTest, EnterAndEscapeDoNotEndTheCall) {
  bool stillRunning = false;
  RunCall([&] {
    QTest::keyClick(&dlg, Qt::Key_Return);
    QTest::keyClick(&dlg, Qt::Key_Escape);
    QTest::keyClick(&dlg, Qt::Key_Enter);
    // A close that the keys had merely posted would be carried out here, before the window is
    // looked at.
    testing_support::pumpEvents();
    stillRunning = dlg.isVisible();
  });
  EXPECT_TRUE(stillRunning);
}

TEST_F(VideoDlgTest, HangUpUnmutesStopsSharingAndEndsTheModalRun) {
  engine.clearCalls();
  // The body clears the record once the call is running, so what remains is what the hang-up
  // sends.
  int result = RunCall([&] { engine.clearCalls(); });
  EXPECT_EQ(result, platform::IDCANCEL);
  EXPECT_EQ(engine.callsStartingWith("parameters.set"),
            (Calls{"parameters.setParameters(\"{\"rtc.video.mute_me\":false,\"che.video.local.send\":true}\")",
                   "parameters.setParameters(\"{\"rtc.audio.mute_me\":false,\"che.audio.mute_me\":false}\")",
                   "parameters.setBool(\"che.video.stop_screen_capture\",true)"}));
  EXPECT_FALSE(dlg.isVisible());
  EXPECT_EQ(dlg.GetSafeHwnd(), 0u) << "the window is destroyed when the modal run ends";
}

TEST_F(VideoDlgTest, TheEndCallCommandFromOutsideHangsUpToo) {
  // DoModal blocks, so the command is queued beforehand and runs in its event loop. The handle is
  // read inside the lambda, when the window exists.
  QTimer::singleShot(0, [&] { platform::PostMessage(dlg.GetSafeHwnd(), platform::WM_COMMAND, cmd::EndCall, 0); });
  EXPECT_EQ(dlg.DoModal(), platform::IDCANCEL);
}

TEST_F(VideoDlgTest, ACloseRequestFromTheWindowManagerHangsUp) {
  bool hungUp = false;
  QTimer::singleShot(0, [&] {
    // Lets start-up work still pending finish first, so that its calls are not taken for the
    // hang-up's.
    testing_support::pumpEvents();
    engine.clearCalls();
    dlg.close();  // how Qt hands on the window manager's close request (Alt+F4, the close button)
    // Read before the command below is posted, so only the close request can have made these
    // calls.
    hungUp = !engine.callsStartingWith("parameters.set").empty();
    // Had closing only hidden the window, the call would go on: end it anyway.
    platform::PostMessage(dlg.GetSafeHwnd(), platform::WM_COMMAND, cmd::EndCall, 0);
  });
  EXPECT_EQ(dlg.DoModal(), platform::IDCANCEL);
  EXPECT_TRUE(hungUp) << "closing runs the hang-up steps";
}

TEST_F(VideoDlgTest, DraggingTheClientAreaMovesTheWindowButDraggingASurfaceDoesNot) {
  QPoint start, afterTitleDrag, afterSurfaceDrag;
  RunCall([&] {
    start = dlg.pos();
    QTest::mousePress(&dlg, Qt::LeftButton, {}, QPoint(200, 10));
    // From (200, 10) to (230, 30) is a move of (30, 20), the distance the window must travel.
    QTest::mouseMove(&dlg, QPoint(230, 30));
    // The window has moved with the pointer, so the pointer is back at the same point of the window.
    QTest::mouseRelease(&dlg, Qt::LeftButton, {}, QPoint(200, 10));
    afterTitleDrag = dlg.pos();

    auto* surface = &dlg.LocalSurface();
    QTest::mousePress(surface, Qt::LeftButton, {}, QPoint(100, 100));
    // Were the surface to pass its drag on, the window would move by (60, 40) and the two
    // positions compared at the end would differ.
    QTest::mouseMove(surface, QPoint(160, 140));
    QTest::mouseRelease(surface, Qt::LeftButton, {}, QPoint(160, 140));
    afterSurfaceDrag = dlg.pos();
  });
  EXPECT_EQ(afterTitleDrag - start, QPoint(30, 20));
  EXPECT_EQ(afterSurfaceDrag, afterTitleDrag);
}

}  // namespace
