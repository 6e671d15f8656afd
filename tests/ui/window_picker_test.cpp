// The window picker on a real X server (a private Xvfb), with other programs' windows, once without
// and once with a window manager: what it lists, what it draws, and what it reports.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QScreen>
#include <QTest>
#include <algorithm>
#include <cstring>
#include <optional>

#include "dialogs/screen_capture_dlg.h"
#include "platform/message_numbers.h"
#include "support/pump.h"
#include "support/recording_window.h"
#include "support/x11_test_main.h"
#include "support/xvfb_server.h"

// X11 after everything else: it defines names (Status, None) that other headers use.
#include <X11/Xatom.h>

#include "support/coloured_window.h"
#include "support/window_manager.h"

namespace {

using platform::HWND;
using testing_support::ColouredWindow;

// Qt's pixels per X server pixel: 1, or what QT_SCALE_FACTOR makes it (a HiDPI screen).
double Scale() { return qApp->devicePixelRatio(); }

// The window's rectangle on the screen, in Qt's (logical) pixels.
std::optional<QRect> ScreenRect(HWND window) {
  // WindowRects answers for a list of windows, so a list of one has its answer at the front; an
  // empty answer is passed on as nullopt. At a scale of 2, a window 320 server pixels wide at x =
  // 60 becomes one 160 wide at x = 30.
  std::optional<platform::Rect> r = platform::X11Windows().WindowRects({window}).front();
  if (!r) return std::nullopt;
  return QRectF(r->left / Scale(), r->top / Scale(), r->Width() / Scale(), r->Height() / Scale()).toRect();
}

bool Listed(const std::vector<HWND>& list, HWND window) {
  return std::find(list.begin(), list.end(), window) != list.end();
}

// The parameter says whether openbox runs during the test. The picker reports to the owner window,
// whose hook collects the reported windows in picked for the tests to compare.
class WindowPickerTest : public testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testing_support::XvfbServer::Running()) << "no X server could be started";
    if (GetParam()) {
      // The manager starts before the picker is created and before a test opens its own windows,
      // so it has them in its care from the beginning.
      ASSERT_TRUE(manager_.Start()) << "openbox did not start";
    }
    picker.CreateModeless(&owner);
    owner.inspect = [this](platform::UINT message, platform::WPARAM wParam, platform::LPARAM) {
      if (message == QVMSG_WINDOW_PICKED) picked.push_back(static_cast<HWND>(wParam));
    };
  }

  // Opens the picker once every window is where the server says it is.
  void Open() {
    picker.Open();
    // Being visible is not enough: the tests turn screen points into picker points, which is only
    // settled once the picker sits at the screen's origin.
    bool covers =
        testing_support::pumpUntil([&] { return picker.isVisible() && picker.geometry().topLeft() == QPoint(0, 0); });
    ASSERT_TRUE(covers) << "the picker does not cover the screen";
    testing_support::pumpEvents();
  }

  // Moves the pointer and waits until the picker lights the window expected there. The test moves the
  // pointer itself: the picker hears of it only when the server's motion event comes.
  bool Hovers(QPoint screenPoint, HWND expected) {
    // QTest wants widget coordinates, so the screen point is mapped first. An expected window of 0
    // waits for nothing to be lit; false means the time ran out.
    QTest::mouseMove(&picker, picker.mapFromGlobal(screenPoint));
    return testing_support::pumpUntil([&] { return picker.HoveredWindow() == expected; }, 15000);
  }

  testing_support::WindowManager manager_;
  testing_support::RecordingWindow owner;
  CQVScreenCaptureDlg picker;
  std::vector<HWND> picked;
};

TEST_P(WindowPickerTest, ListsTheVisibleWindowsOfOtherProgramsTopmostFirst) {
  // As requested, red spans x 60 to 380 and y 60 to 300, and blue starts at (200, 150), so the two
  // overlap and their order matters. Blue is opened second and so lies above red.
  ColouredWindow red(0xFF0000, {.x = 60, .y = 60, .width = 320, .height = 240});
  ColouredWindow blue(0x0000FF, {.x = 200, .y = 150, .width = 320, .height = 240});
  ColouredWindow hidden(0x00FF00, {.mapped = false});
  ColouredWindow menu(0xFFFF00, {.x = 600, .y = 400, .width = 100, .height = 100, .overrideRedirect = true});
  ColouredWindow minimised(0xFF00FF, {.x = 700, .y = 100});
  ASSERT_TRUE(red.shown() && blue.shown() && menu.shown() && minimised.shown());
  // Minimising needs a window manager, so without one this window stays an ordinary visible one
  // and nothing is claimed about it. The wait lets the server's list catch up before the picker
  // opens.
  if (GetParam()) {
    minimised.Minimise();
    ASSERT_TRUE(testing_support::pumpUntil([&] { return !Listed(platform::X11Windows().List(), minimised.id()); }));
  }
  Open();
  const std::vector<HWND>& list = picker.WindowList();
  ASSERT_TRUE(Listed(list, red.id()) && Listed(list, blue.id())) << "clients are listed, never their frames";
  // Both windows are known to be in the list by now, so neither iterator is the end. The smaller
  // iterator is the earlier entry, which is the higher window.
  EXPECT_LT(std::find(list.begin(), list.end(), blue.id()), std::find(list.begin(), list.end(), red.id()))
      << "the window opened last is on top";
  EXPECT_FALSE(Listed(list, hidden.id()));
  EXPECT_FALSE(Listed(list, menu.id())) << "menus and tooltips are not windows to share";
  if (GetParam()) {
    EXPECT_FALSE(Listed(list, minimised.id()));
  }
  EXPECT_FALSE(Listed(list, static_cast<HWND>(picker.winId()))) << "the picker never lists itself";
}

TEST_P(WindowPickerTest, DimsTheScreenAndLightsTheWindowUnderThePointer) {
  ColouredWindow red(0xFF0000, {.x = 60, .y = 60, .width = 320, .height = 240});
  ColouredWindow blue(0x0000FF, {.x = 200, .y = 150, .width = 320, .height = 240});
  ASSERT_TRUE(red.shown() && blue.shown());
  // The rectangles are asked of the server, not taken from the requested numbers, because a window
  // manager may move windows to make room for frames.
  std::optional<QRect> redRect = ScreenRect(red.id()), blueRect = ScreenRect(blue.id());
  ASSERT_TRUE(redRect && blueRect);
  Open();
  QRect overlap = redRect->intersected(*blueRect);
  ASSERT_FALSE(overlap.isEmpty());
  EXPECT_TRUE(Hovers(overlap.center(), blue.id()))
      << "of two windows under the pointer, the upper one; lit: " << picker.HoveredWindow();

  QImage shown = picker.grab().toImage();
  auto at = [&](QPoint screenPoint) {
    // The grabbed image is in device pixels: at a ratio of 2, the picker's point (100, 50) is read
    // at pixel (200, 100).
    return shown.pixelColor((QPointF(picker.mapFromGlobal(screenPoint)) * shown.devicePixelRatio()).toPoint());
  };
  // A quarter of the size right of and below the centre keeps clear of the hint at the top left,
  // the outline and the red window. With blue at (200, 150), that is (439, 329).
  EXPECT_EQ(at(blueRect->center() + QPoint(blueRect->width() / 4, blueRect->height() / 4)), QColor(0, 0, 255))
      << "the lit window is not dimmed";
  // This point is near red's lower left corner, which blue does not cover. Full red of 255 dimmed
  // by half is about 128, and the margin of 2 allows for rounding.
  QColor dimmedRed = at(QPoint(redRect->left() + 20, redRect->bottom() - 20));
  EXPECT_NEAR(dimmedRed.red(), 128, 2);
  EXPECT_EQ(dimmedRed.blue(), 0);
  // QRect::right() is left + width - 1, the last column within the window, so the outline has to
  // be drawn inside the rectangle.
  EXPECT_EQ(at(QPoint(blueRect->right(), blueRect->center().y())), QColor(0, 160, 233)) << "the outline";
  EXPECT_EQ(at(blueRect->topLeft() + QPoint(11, 11)), QColor(0, 160, 233)) << "the hint's background";

  // Red's upper left corner is free of blue, so the light has to move from one window to the
  // other.
  EXPECT_TRUE(Hovers(QPoint(redRect->left() + 5, redRect->top() + 5), red.id())) << picker.HoveredWindow();
  QPoint desktop = QGuiApplication::primaryScreen()->geometry().bottomRight() - QPoint(24, 24);
  EXPECT_TRUE(Hovers(desktop, 0)) << "the bare desktop lights nothing; lit: " << picker.HoveredWindow();
}

TEST_P(WindowPickerTest, ADoubleClickReportsTheWindowUnderThePointer) {
  ColouredWindow red(0xFF0000, {.x = 60, .y = 60, .width = 320, .height = 240});
  ASSERT_TRUE(red.shown());
  std::optional<QRect> redRect = ScreenRect(red.id());
  ASSERT_TRUE(redRect);
  Open();
  // The hover must have settled before the click, or the click could overtake the server's motion
  // event.
  ASSERT_TRUE(Hovers(redRect->center(), red.id())) << picker.HoveredWindow();
  QTest::mouseDClick(&picker, Qt::LeftButton, Qt::NoModifier, picker.mapFromGlobal(redRect->center()));
  // Comparing the whole list catches a missing report as well as a second one from the presses
  // that make up a double click.
  EXPECT_EQ(picked, (std::vector<HWND>{red.id()}));
  EXPECT_FALSE(picker.isVisible());
}

TEST_P(WindowPickerTest, EscapeAndARightClickCloseItWithoutAWord) {
  ColouredWindow red(0xFF0000);
  ASSERT_TRUE(red.shown());
  Open();
  QTest::keyClick(&picker, Qt::Key_Escape);
  EXPECT_FALSE(picker.isVisible());
  // The same picker is opened again, so closing it with Escape must leave it usable. The check of
  // picked at the end covers both ways of closing.
  Open();
  QTest::mouseClick(&picker, Qt::RightButton, Qt::NoModifier, QPoint(150, 150));
  EXPECT_FALSE(picker.isVisible());
  EXPECT_TRUE(picked.empty());
}

// Every test runs twice, and the name generator puts the setting into the test's name instead of a
// bare index.
INSTANTIATE_TEST_SUITE_P(WindowManagers, WindowPickerTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                           return info.param ? "WithOpenbox" : "WithoutWindowManager";
                         });

}  // namespace

int main(int argc, char** argv) { return testing_support::RunTestsOnPrivateXServer(argc, argv); }
