/*
 * Drives the dialog's key handling, the button, the video surface, the frame sink and the volume
 * meters directly, without a call. Input is synthetic mouse, key or frame data, and results are
 * read from grabbed pixels, from getters or from the messages that reach the parent. Both fixtures
 * show a RecordingWindow first and create the control as its child, so clicks end up in the
 * parent's message list or its inspect callback. Frames enter through deliverVideoFrame with the
 * surface's handle and show after events have run, so those tests pump before looking. The sink is
 * also tested alone, with a second thread held inside its converter.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <future>
#include <limits>
#include <thread>
#include <vector>

#include "controls/button.h"
#include "controls/video_test_wnd.h"
#include "controls/video_wnd.h"
#include "controls/view_sink.h"
#include "platform/dialog.h"
#include "platform/resource_ids.h"
#include "quelvo/video_sink.h"
#include "support/pump.h"
#include "support/recording_window.h"

namespace {

using platform::Rect;
using platform::RGB;
using testing_support::RecordingWindow;

// Coordinates are the widget's own. Grabbing paints the widget anew, so a state change can be
// checked at once, without pumping events.
QColor PixelOf(QWidget& widget, int x, int y) { return widget.grab().toImage().pixelColor(x, y); }

// A dialog that counts the key presses its key handling sees.
class KeyCountingDialog : public platform::Dialog {
 public:
  // Returning false records the key without consuming it, so the press goes on along its normal
  // way.
  bool PreTranslateMessage(const platform::Msg& msg) override {
    if (msg.message == platform::WM_KEYDOWN) keys.push_back(static_cast<int>(msg.wParam));
    return false;
  }
  std::vector<int> keys;
};

TEST(DialogKeysTest, EachPressIsSeenOnceEvenWhenItTravelsUpOrReusesAnAddress) {
  KeyCountingDialog dialog;
  dialog.Create(nullptr, Rect{0, 0, 200, 100}, 0, false);
  // The box is declared after its parent, so it is destroyed first and detaches itself; in the
  // other order the dialog would delete an object on the stack.
  QLineEdit box(&dialog);
  // Presses made one after another in the same place, with the same time stamp, as an input method or
  // a test may make them; Return is not taken by the box and travels up to the dialog.
  for (int key : {Qt::Key_A, Qt::Key_Return, Qt::Key_Return}) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, key == Qt::Key_A ? u"a"_qs : QString());
    QApplication::sendEvent(&box, &press);
  }
  // Each press appears once, in order, and the two Returns are not merged into one. Qt's code for
  // Return differs from VK_RETURN, so the dialog has to translate the key, while 'A' has the same
  // value in both.
  EXPECT_EQ(dialog.keys, (std::vector<int>{'A', platform::VK_RETURN, platform::VK_RETURN}));
}

// A 48 x 48 button on a visible parent. The ground colours are equal in all four states, so a
// change in Disc() comes from the picture frame and not from the ground.
class ButtonTest : public testing::Test {
 protected:
  void SetUp() override {
    parent.resize(200, 200);
    parent.show();
    button.Create(&parent, Rect{10, 10, 58, 58}, 109, true);
    button.SetBackColors(RGB(38, 38, 38), RGB(38, 38, 38), RGB(38, 38, 38), RGB(38, 38, 38));
    button.ShowBorder(false);
    // If the strip does not load, this fatal check in SetUp keeps the test body from running.
    ASSERT_TRUE(button.SetImageStrip(res::IDB_CAMERA, RGB(38, 38, 38)));
  }
  // A point on the disc above the symbol.
  QColor Disc() { return PixelOf(button, 24, 5); }

  // The parent is declared first so that it outlives the button, which is its child but not
  // allocated with new.
  RecordingWindow parent;
  CQVButton button;
};

TEST_F(ButtonTest, EachStateDrawsItsFrame) {
  EXPECT_EQ(Disc(), QColor(179, 179, 179)) << "normal";
  QTest::mouseMove(&button, QPoint(24, 24));
  EXPECT_EQ(Disc(), QColor(255, 255, 255)) << "hover";
  button.SetStateOverride(CQVButton::kPressed);
  EXPECT_EQ(Disc(), QColor(0, 160, 233)) << "the override wins over hover";
  button.SetStateOverride(CQVButton::kDisabled);
  EXPECT_EQ(Disc(), QColor(92, 92, 92));
  // 0 removes the override, and the drawing follows the widget's own state again: here disabled,
  // which wins although the pointer is still over the button.
  button.SetStateOverride(0);
  button.setEnabled(false);
  EXPECT_EQ(Disc(), QColor(92, 92, 92)) << "disabled";
  button.setEnabled(true);
  QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(24, 24));
  EXPECT_EQ(Disc(), QColor(0, 160, 233)) << "pressed";
  QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(24, 24));
  // One command for the whole test: overrides, hovering and disabling send nothing to the parent.
  EXPECT_EQ(parent.messages, std::vector<platform::UINT>{platform::WM_COMMAND}) << "a click is a command";
}

TEST_F(ButtonTest, AReleaseOutsideIsNoClick) {
  QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(24, 24));
  // The button is 48 pixels wide, so x = 100 is outside it. The release still goes to the button,
  // which must check the position itself before it reports a click.
  QTest::mouseMove(&button, QPoint(100, 24));
  QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(100, 24));
  EXPECT_TRUE(parent.messages.empty());
}

TEST_F(ButtonTest, SpaceClicksOnReleaseOnlyOnceHoweverLongItIsHeld) {
  QTest::keyPress(&button, Qt::Key_Space);
  EXPECT_EQ(Disc(), QColor(0, 160, 233)) << "pressed while held";
  // A held key arrives as pairs of release and press marked as auto-repeat, the last constructor
  // argument. A button that clicked on any release would send a command for each pair.
  for (QEvent::Type type : {QEvent::KeyRelease, QEvent::KeyPress}) {
    QKeyEvent repeat(type, Qt::Key_Space, Qt::NoModifier, u" "_qs, true);
    QApplication::sendEvent(&button, &repeat);
  }
  EXPECT_TRUE(parent.messages.empty()) << "neither the press nor its repeats click";
  QTest::keyRelease(&button, Qt::Key_Space);
  EXPECT_EQ(parent.messages, std::vector<platform::UINT>{platform::WM_COMMAND});
  EXPECT_EQ(Disc(), QColor(179, 179, 179)) << "normal again";
}

TEST_F(ButtonTest, AStateOverrideOutsideTheFourStatesIsIgnored) {
  button.SetStateOverride(CQVButton::kPressed);
  // 4 is the first value past the top and -1 the first below the bottom. They must leave the
  // earlier override in place, neither clamping it nor resetting it to 0.
  for (int state : {4, -1, 1000}) button.SetStateOverride(state);
  EXPECT_EQ(button.GetStateOverride(), CQVButton::kPressed);
  EXPECT_EQ(Disc(), QColor(0, 160, 233));
}

TEST_F(ButtonTest, AClickedButtonWithABorderShowsItsFocusRectangle) {
  // Samples 42 pixels of row 3, where the focus rectangle's upper side runs when it is drawn.
  auto focusLine = [&] {
    QImage image = button.grab().toImage();
    std::vector<QRgb> line;
    for (int x = 3; x < 45; ++x) line.push_back(image.pixel(x, 3));
    return line;
  };
  auto changed = [](const std::vector<QRgb>& a, const std::vector<QRgb>& b) {
    int count = 0;
    for (std::size_t i = 0; i < a.size(); ++i) count += a[i] != b[i];
    return count;
  };
  // A widget has the focus just while its window is active, and activation comes through the event
  // loop, hence the wait after the click.
  parent.activateWindow();
  QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(24, 24));
  ASSERT_TRUE(testing_support::pumpUntil([&] { return button.hasFocus(); })) << "a click takes the focus";
  // Taken with the focus but no border, this is the reference for both comparisons below.
  std::vector<QRgb> focusedWithoutBorder = focusLine();
  button.ShowBorder(true);
  // A dotted line alters some of the 42 samples and leaves gaps, so the check asks for more than
  // 10 and not for all.
  EXPECT_GT(changed(focusLine(), focusedWithoutBorder), 10) << "a dotted line 3 pixels inside the edge";
  button.ShowBorder(false);
  // Focus is now gone and the border is off. An identical row shows that the focus had left no
  // trace in the reference either.
  button.clearFocus();
  EXPECT_EQ(changed(focusLine(), focusedWithoutBorder), 0) << "no border, no focus rectangle";
}

TEST_F(ButtonTest, ASmallStripDrawsInTheTopLeftCorner) {
  ASSERT_TRUE(button.SetImageStrip(res::IDB_FULL_SCREEN, RGB(38, 38, 38)));
  // The ground now differs from the mask colour, so a masked pixel shows up as (10, 20, 30) and an
  // unmasked one would stay (38, 38, 38).
  button.SetBackColors(RGB(10, 20, 30), RGB(10, 20, 30), RGB(10, 20, 30), RGB(10, 20, 30));
  EXPECT_EQ(PixelOf(button, 40, 40), QColor(10, 20, 30)) << "outside the 24 x 24 frame: the background colour";
  EXPECT_EQ(PixelOf(button, 12, 12), QColor(10, 20, 30)) << "the frame's ground is masked";
  EXPECT_EQ(PixelOf(button, 3, 3), QColor(179, 179, 179)) << "the arrow's corner";
  EXPECT_FALSE(button.SetImageStrip(9999, RGB(38, 38, 38)));
  EXPECT_EQ(button.ImageStripId(), res::IDB_FULL_SCREEN) << "a picture that cannot be loaded keeps the frames";
}

class SurfaceTest : public testing::Test {
 protected:
  void SetUp() override {
    parent.resize(400, 300);
    parent.show();
    surface.Create(&parent, Rect{0, 0, 200, 150}, 113, true);
    // This grey differs from the picture's own greys in the tests below, so a pixel tells whether
    // the ground or the picture was drawn there.
    surface.SetBackgroundColor(RGB(88, 88, 88));
  }
  RecordingWindow parent;
  CQVVideoWnd surface;
};

TEST_F(SurfaceTest, ThePlaceholderIsCentredAndItsMaskShowsTheBackground) {
  ASSERT_TRUE(surface.SetPlaceholderImage(res::IDB_PERSON, 96, 96, RGB(68, 68, 68)));
  // The picture starts at ((200 - 96) / 2, (150 - 96) / 2) = (52, 27), so this point lies one
  // pixel inside its corner. The corner has the mask colour and lets the ground through.
  EXPECT_EQ(PixelOf(surface, 53, 28), QColor(88, 88, 88)) << "the picture's corner is masked";
  EXPECT_EQ(PixelOf(surface, 100, 75), QColor(110, 110, 110)) << "the disc, centred";
  EXPECT_EQ(PixelOf(surface, 20, 75), QColor(88, 88, 88));
  ASSERT_TRUE(surface.SetPlaceholderImage(res::IDB_PERSON, 96, 96, RGB(255, 255, 255)));
  EXPECT_EQ(PixelOf(surface, 53, 28), QColor(68, 68, 68)) << "with a white mask the corner stays dark grey";
  // Centring would put the left edge at (50 - 96) / 2 = -23. The offset stops at 0 instead, so the
  // picture's corner stays visible.
  surface.MoveWindow(Rect{0, 0, 50, 40});
  EXPECT_EQ(PixelOf(surface, 0, 0), QColor(68, 68, 68)) << "a picture larger than the surface starts at the top left";
  EXPECT_FALSE(surface.SetPlaceholderImage(9999, 10, 10, 0));
}

TEST_F(SurfaceTest, TheOverlaySitsAtTheBottomCentreAndShowsTheStatistics) {
  // A user id other than 0 brings up the overlay, and 0 hides it again at the end of the test.
  surface.SetUserId(5);
  const CQVInfoWnd& overlay = surface.Overlay();
  EXPECT_TRUE(overlay.isVisible());
  // The overlay has a fixed size of 192 x 24: x = (200 - 192) / 2 = 4 and y = 150 - 24 = 126.
  EXPECT_EQ(overlay.geometry(), QRect(4, 126, 192, 24));
  EXPECT_EQ(overlay.StatsText(), u"0x0, 0fps, 0K"_qs);
  surface.SetLargeMode(true);
  EXPECT_EQ(overlay.geometry().y(), 122) << "4 pixels higher in the large view";
  surface.SetVideoSize(640, 480);
  // Statistics are shown as given: a negative rate and the largest int are neither clamped nor
  // shortened.
  surface.SetFrameRate(-3);
  surface.SetBitrate(2147483647);
  EXPECT_EQ(overlay.StatsText(), u"640x480, -3fps, 2147483647K"_qs);
  QImage strip = const_cast<CQVInfoWnd&>(overlay).grab().toImage();
  EXPECT_EQ(strip.pixelColor(1, 1), QColor(0, 160, 233));
  int white = 0;
  for (int x = 0; x < 192; ++x)
    for (int y = 4; y < 24; ++y) white += strip.pixelColor(x, y).lightness() > 220;
  EXPECT_GT(white, 20) << "the line is drawn in white";
  surface.MoveWindow(Rect{0, 0, 100, 100});
  // (100 - 192) / 2 = -46: unlike the placeholder, the overlay keeps its negative offset and stays
  // centred.
  EXPECT_EQ(overlay.geometry().x(), -46) << "a narrow surface clips its overlay on both sides";
  surface.SetUserId(0);
  EXPECT_FALSE(overlay.isVisible());
}

TEST_F(SurfaceTest, ClicksGoToTheParent) {
  std::vector<std::pair<platform::UINT, platform::WPARAM>> seen;
  parent.inspect = [&](platform::UINT m, platform::WPARAM w, platform::LPARAM) { seen.emplace_back(m, w); };
  // The messages carry the surface's address in wParam, which tells the parent which of its
  // surfaces was clicked.
  auto self = reinterpret_cast<platform::WPARAM>(&surface);
  QTest::mouseClick(&surface, Qt::RightButton, {}, QPoint(50, 50));
  EXPECT_EQ(seen, (decltype(seen){{QVMSG_VIDEO_TOGGLE_LARGE, self}}));
  seen.clear();
  QTest::mouseDClick(&surface, Qt::LeftButton, {}, QPoint(50, 50));
  EXPECT_EQ(seen, (decltype(seen){{QVMSG_VIDEO_SELECT, self}, {QVMSG_VIDEO_TOGGLE_LARGE, self}}))
      << "a double click: the first press selects, the double click toggles";
}

TEST_F(SurfaceTest, TwoQuickClicksFarApartAreTwoSelections) {
  std::vector<platform::UINT> seen;
  parent.inspect = [&](platform::UINT m, platform::WPARAM, platform::LPARAM) { seen.push_back(m); };
  QWindow* window = parent.windowHandle();
  ASSERT_NE(window, nullptr);
  // Within the double-click interval but far beyond the drag distance: not a double click.
  int time = 1'000'000'000;
  // The second press comes 60 ms after the first, 140 pixels to the right and 50 down. The events
  // enter at the window with explicit times, so Qt decides by time and distance whether they form
  // a double click.
  for (QPoint at : {QPoint(10, 10), QPoint(150, 60)}) {
    qt_handleMouseEvent(window, at, window->mapToGlobal(at), Qt::NoButton, Qt::NoButton, QEvent::MouseMove, {},
                        time += 20);
    qt_handleMouseEvent(window, at, window->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, QEvent::MouseButtonPress,
                        {}, time += 20);
    qt_handleMouseEvent(window, at, window->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, QEvent::MouseButtonRelease,
                        {}, time += 20);
    QCoreApplication::processEvents();
  }
  EXPECT_EQ(seen, (std::vector<platform::UINT>{QVMSG_VIDEO_SELECT, QVMSG_VIDEO_SELECT}));
}

TEST(ViewSinkTest, AFrameStillConvertingWhenTheViewIsClearedNeverShows) {
  // The first promise reports that a frame is inside the converter, the second lets it go on.
  // Together they fix the order: conversion starts, the view is cleared, conversion ends.
  std::promise<void> converting, release;
  std::shared_future<void> released = release.get_future().share();
  bool first = true;
  ViewSink sink(0, [&](const quelvo::media::I420Frame&, int, QSize, std::vector<std::uint8_t>&, ConvertedFrame& out) {
    // The exchange makes the first conversion alone wait, so the later frame passes straight
    // through on the test's own thread.
    if (std::exchange(first, false)) {
      converting.set_value();
      released.wait();
    }
    out.image = QImage(2, 2, QImage::Format_ARGB32);
    out.target = QRect(0, 0, 2, 2);
    return true;
  });
  sink.SetViewSize(QSize(2, 2));
  quelvo::media::I420Frame frame{};
  std::thread engine([&] { sink.onFrame(frame, 1); });
  ASSERT_EQ(converting.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
  // Clear() must return while the conversion is still running. If it waited for the converter, the
  // test would hang, because the release comes after it.
  sink.Clear();
  release.set_value();
  // Joining makes sure that onFrame has finished, so the null image below means the late result
  // was dropped and not that it is still to come.
  engine.join();
  EXPECT_TRUE(sink.Newest().image.isNull()) << "the previous user's last frame came back after the clear";
  sink.onFrame(frame, 1);
  EXPECT_FALSE(sink.Newest().image.isNull()) << "frames after the clear are shown";
}

// A layout change resizes the surface before a frame at the new size comes: the last one fills the
// same part of it, stretched, instead of sitting at its old size in a black surface.
TEST_F(SurfaceTest, TheLastFrameFillsASurfaceThatGrewUntilTheNextComes) {
  // Luma 235 with both chroma planes at 128 is white in video range. Each chroma plane has half
  // the width and half the height, 32 x 24 bytes.
  std::vector<std::uint8_t> y(64 * 48, 235), u(32 * 24, 128), v(32 * 24, 128);
  ASSERT_TRUE(quelvo::media::deliverVideoFrame(surface.GetSafeHwnd(),
                                               {64, 48, y.data(), u.data(), v.data(), 64, 32, 32, 0}, 1));
  ASSERT_TRUE(testing_support::pumpUntil([&] { return surface.HasVideo(); }));
  surface.MoveWindow(Rect{0, 0, 400, 300}, true);
  // (300, 225) lies outside the old 200 x 150 surface, and no frame has come since the move, so
  // white here can come just from stretching the last one.
  EXPECT_GT(PixelOf(surface, 300, 225).lightness(), 240) << "beyond the old size";
  EXPECT_GT(PixelOf(surface, 20, 20).lightness(), 240);
}

TEST_F(SurfaceTest, FramesRenderedToTheHandleAreDrawnAndBadOnesRefused) {
  std::vector<std::uint8_t> y(64 * 48, 235), u(32 * 24, 128), v(32 * 24, 128);
  quelvo::media::I420Frame frame{64, 48, y.data(), u.data(), v.data(), 64, 32, 32, 0};
  ASSERT_TRUE(quelvo::media::deliverVideoFrame(surface.GetSafeHwnd(), frame, 1));
  ASSERT_TRUE(testing_support::pumpUntil([&] { return surface.HasVideo(); }));
  // 64 x 48 and 200 x 150 are both 4:3, so the frame covers the surface without bars.
  EXPECT_GT(PixelOf(surface, 100, 20).lightness(), 240) << "the frame fills the surface";
  surface.ShowPlaceholder(true);
  EXPECT_EQ(PixelOf(surface, 100, 20), QColor(88, 88, 88)) << "placeholder mode paints over the video";
  surface.ShowPlaceholder(false);
  // Clearing first matters: HasVideo() would otherwise still be true from the good frame, and the
  // last check would say nothing about the bad one.
  surface.ClearVideo();
  // Just the width changes, to an odd 63. The planes and strides still have room for it, so it is
  // the width itself that gets the frame refused.
  frame.width = 63;
  quelvo::media::deliverVideoFrame(surface.GetSafeHwnd(), frame, 1);
  // Pumping gives a wrongly accepted frame the chance to appear before the check.
  testing_support::pumpEvents();
  EXPECT_FALSE(surface.HasVideo());
}

TEST_F(SurfaceTest, ADestroyedSurfaceGetsNoMoreFrames) {
  // The handle is taken while the window exists. A renderer may hold on to it longer than that,
  // and delivery must then report failure and not reach the destroyed window.
  platform::HWND handle = surface.GetSafeHwnd();
  surface.DestroyWindow();
  // One buffer serves as all three planes: it has the luma size, more than the 32 x 24 bytes a
  // chroma plane needs.
  std::vector<std::uint8_t> plane(64 * 48, 0);
  quelvo::media::I420Frame frame{64, 48, plane.data(), plane.data(), plane.data(), 64, 32, 32, 0};
  EXPECT_FALSE(quelvo::media::deliverVideoFrame(handle, frame, 1));
}

TEST(VideoTestWndTest, TheMetersLightSegmentsFromTheBottom) {
  CQVVideoTestWnd area;
  area.Create(nullptr, Rect{0, 0, 200, 120}, 0, false);
  area.SetVolumeRange(100);
  auto lit = [&] {
    QImage image = area.grab().toImage();
    int count = 0;
    // 24 segments of 5 pixels fill the height of 120. The sample for segment i is at row 117 - 5i,
    // from 117 for the lowest to 2 for the highest.
    for (int i = 0; i < 24; ++i) count += image.pixelColor(7, 120 - 5 * i - 3) == QColor(208, 208, 208);
    EXPECT_EQ(image.pixelColor(192, 117), image.pixelColor(7, 117)) << "both meters agree";
    return count;
  };
  area.SetVolume(0);
  EXPECT_EQ(lit(), 1) << "the lowest segment is lit even at level 0";
  area.SetVolume(50);
  // Half of the 24 segments plus the lowest one, which is lit at level 0 too. Full volume stops at
  // 24, as there is no 25th.
  EXPECT_EQ(lit(), 13);
  area.SetVolume(100);
  EXPECT_EQ(lit(), 24);
  // One step past the range falls back to 0 and is not clamped to 100.
  area.SetVolume(101);
  EXPECT_EQ(area.GetVolume(), 0) << "out of range shows as 0";
  area.SetVolume(-1);
  EXPECT_EQ(lit(), 1);
  // The range goes first, since this volume would be out of range against 100 and become 0. The
  // largest int times 24 segments does not fit in an int, so the level cannot be worked out in
  // plain int that way.
  area.SetVolumeRange(std::numeric_limits<int>::max());
  area.SetVolume(std::numeric_limits<int>::max());
  EXPECT_EQ(lit(), 24) << "a huge full scale does not overflow";
  // The meters take 15 pixels on each side, which leaves 200 - 30 = 170 for the preview.
  EXPECT_EQ(area.GetPreviewWindow().geometry(), QRect(15, 0, 170, 120));
  EXPECT_EQ(area.GetPreviewWindow().GetWindowText(), u"QuelvoVideoWnd"_qs);
}

}  // namespace
