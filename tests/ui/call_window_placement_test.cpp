// The call window on a real X server (a private Xvfb), once without and once with a window manager:
// what it places in screen coordinates (the chat panel, the More menu, the device dialog) sits where
// the window really is, from start-up on and after a move, and a drag by the title band moves the
// window by exactly the pointer's movement.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QProcess>
#include <QTimer>
#include <optional>
#include <vector>

#include "callwindow/video_layout.h"
#include "platform/x11_windows.h"
#include "support/pump.h"
#include "ui/call_window_fixture.h"

// X11 after everything else: it defines names (Status, None) that other headers use.
#include "support/window_manager.h"
#include "support/x11_test_main.h"

namespace {

// Where the X server has the window.
QPoint ScreenOrigin(const QWidget& window) {
  std::optional<platform::Rect> rect =
      platform::X11Windows().WindowRects({static_cast<platform::HWND>(window.winId())}).front();
  return rect ? QPoint(rect->left, rect->top) : QPoint(-1, -1);
}

class CallWindowPlacementTest : public CallWindowFixture<testing::TestWithParam<bool>> {
 protected:
  void SetUp() override {
    CallWindowFixture::SetUp();
    ASSERT_TRUE(testing_support::XvfbServer::Running()) << "no X server could be started";
    if (GetParam()) {
      ASSERT_TRUE(manager_.Start()) << "openbox did not start";
    }
  }

  // Waits until the call window is on the screen and Qt has its real place.
  void Shown() {
    ASSERT_TRUE(testing_support::pumpUntil(
        [&] { return dlg.isVisible() && dlg.mapToGlobal(QPoint(0, 0)) == ScreenOrigin(dlg); }, 15000))
        << "Qt has the window at " << dlg.mapToGlobal(QPoint(0, 0)).x() << "," << dlg.mapToGlobal(QPoint(0, 0)).y()
        << ", the server at " << ScreenOrigin(dlg).x() << "," << ScreenOrigin(dlg).y();
  }

  // The chat panel, the More menu and the device dialog, each where it belongs for a window at origin.
  void ExpectPlacedFor(QPoint origin) {
    Command(cmd::ChatPanel);
    layout::Rect video = layout::VideoArea(960, 720, false);
    QPoint panel = origin + QPoint(video.left, video.bottom - layout::kChatPanelHeight);
    EXPECT_TRUE(testing_support::pumpUntil([&] { return ScreenOrigin(dlg.ChatPanel()) == panel; }, 15000))
        << "the chat panel is at " << ScreenOrigin(dlg.ChatPanel()).x() << "," << ScreenOrigin(dlg.ChatPanel()).y();
    Command(cmd::ChatPanel);

    QPoint menu(-1, -1);
    QTimer::singleShot(0, [&] {
      testing_support::pumpUntil([] { return QApplication::activePopupWidget() != nullptr; }, 15000);
      if (QWidget* popup = QApplication::activePopupWidget()) {
        testing_support::pumpUntil([&] { return ScreenOrigin(*popup) == popup->pos(); }, 5000);
        menu = ScreenOrigin(*popup);
        popup->close();
      }
    });
    Command(cmd::MoreMenu);
    QPoint button = dlg.ToolbarButton(layout::kMore).mapTo(&dlg, QPoint(0, 0));
    EXPECT_EQ(menu, origin + button - QPoint(60, 75)) << "the More menu";

    Command(cmd::DeviceSettings);
    QPoint centred = origin + QPoint((960 - 512) / 2, (720 - 640) / 2);
    EXPECT_TRUE(testing_support::pumpUntil([&] { return ScreenOrigin(dlg.DeviceDialog()) == centred; }, 15000))
        << "the device dialog is at " << ScreenOrigin(dlg.DeviceDialog()).x() << ","
        << ScreenOrigin(dlg.DeviceDialog()).y();
    dlg.DeviceDialog().ShowWindow(false);
  }

  // Drags the title band with the real pointer (through the X server, as a user's hand would).
  void Drag(QPoint from, QPoint by) {
    QPoint to = from + by;
    QProcess xdotool;
    xdotool.start("xdotool", {"mousemove",
                              QString::number(from.x()),
                              QString::number(from.y()),
                              "sleep",
                              "0.5",
                              "mousedown",
                              "1",
                              "sleep",
                              "0.5",
                              "mousemove",
                              QString::number(from.x() + by.x() / 2),
                              QString::number(from.y() + by.y() / 2),
                              "sleep",
                              "0.3",
                              "mousemove",
                              QString::number(to.x()),
                              QString::number(to.y()),
                              "sleep",
                              "0.5",
                              "mouseup",
                              "1"});
    ASSERT_TRUE(testing_support::pumpUntil([&] { return xdotool.state() == QProcess::NotRunning; }, 30000));
    EXPECT_EQ(xdotool.exitCode(), 0) << xdotool.readAllStandardError().toStdString();
  }

  testing_support::WindowManager manager_;
};

TEST_P(CallWindowPlacementTest, ChildrenSitWhereTheWindowIsAndADragFollowsThePointer) {
  RunCall([&] {
    Shown();
    QPoint start = ScreenOrigin(dlg);
    ExpectPlacedFor(start);

    Drag(start + QPoint(300, 10), QPoint(50, 40));
    QPoint moved = start + QPoint(50, 40);
    EXPECT_TRUE(testing_support::pumpUntil([&] { return ScreenOrigin(dlg) == moved; }, 15000))
        << "the first drag took the window to " << ScreenOrigin(dlg).x() << "," << ScreenOrigin(dlg).y() << " from "
        << start.x() << "," << start.y();
    Shown();
    ExpectPlacedFor(moved);
  });
}

// Typed text goes to the chat box as soon as its button opened the panel, without a click into it.
TEST_P(CallWindowPlacementTest, TheChatBoxTakesTheKeysOnceItsButtonOpenedThePanel) {
  RunCall([&] {
    Shown();
    // Clicked again until the panel shows: the first click may come before the window takes input.
    // Each time where the X server has the window now: a window manager may still move it.
    for (int attempt = 0; attempt < 10 && !dlg.ChatPanel().isVisible(); ++attempt) {
      QPoint button = ScreenOrigin(dlg) + dlg.ToolbarButton(layout::kChat).mapTo(&dlg, QPoint(24, 24));
      EXPECT_EQ(QProcess::execute(
                    "xdotool", {"mousemove", QString::number(button.x()), QString::number(button.y()), "click", "1"}),
                0);
      testing_support::pumpUntil([&] { return dlg.ChatPanel().isVisible(); }, 2000);
    }
    ASSERT_TRUE(dlg.ChatPanel().isVisible()) << "the chat panel never opened";
    // As a person types: once the panel is on the screen and the window system gave it the keyboard
    // (under a window manager that takes a moment, in which keys still go to the call window).
    ASSERT_TRUE(testing_support::pumpUntil([&] { return dlg.ChatPanel().isActiveWindow(); }, 15000))
        << "the panel never got the keyboard";
    QProcess typing;
    typing.start("xdotool", {"type", "--delay", "50", "hello"});
    ASSERT_TRUE(testing_support::pumpUntil([&] { return typing.state() == QProcess::NotRunning; }, 30000));
    EXPECT_TRUE(testing_support::pumpUntil([&] { return dlg.ChatPanel().InputBox().text() == "hello"; }, 15000))
        << "the box holds \"" << dlg.ChatPanel().InputBox().text().toStdString() << "\"";
  });
}

// The windows of a process, as xdotool finds them on the display.
std::vector<platform::HWND> WindowsOf(qint64 pid, const QStringList& more = {}) {
  QProcess search;
  search.start("xdotool", QStringList{"search", "--pid", QString::number(pid)} + more);
  search.waitForFinished(10000);
  std::vector<platform::HWND> windows;
  for (const QByteArray& line : search.readAllStandardOutput().split('\n'))
    if (!line.isEmpty()) windows.push_back(static_cast<platform::HWND>(line.toULongLong()));
  return windows;
}

// The program as a host starts it: its window is placed by the window system on the system's terms,
// which a window made in this process does not always meet (the chat panel opened at the screen's
// left edge, as if the window stood at the screen's origin, 2 of 2 times under openbox).
TEST_P(CallWindowPlacementTest, TheProgramsChatPanelOpensOverItsVideo) {
  QProcess program;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("QUELVO_ENGINE", "sim");
  // No session bus: windows of these tests, or the user's own, would meet there.
  environment.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
  environment.insert("QT_QPA_PLATFORM", "xcb");
  program.setProcessEnvironment(environment);
  program.start(QUELVO_EXECUTABLE, {"Weekly call", "room", "7", "app"});
  ASSERT_TRUE(program.waitForStarted(10000));
  std::optional<platform::Rect> window;
  testing_support::pumpUntil(
      [&] {
        std::vector<platform::HWND> found = WindowsOf(program.processId(), {"--name", "Weekly call"});
        if (!found.empty()) window = platform::X11Windows().WindowRects({found.front()}).front();
        return window && window->Width() == 960;
      },
      30000);
  ASSERT_TRUE(window) << "the call window never showed";
  layout::Rect chat = layout::ToolbarButtonRect(layout::kChat, 960, 720);
  layout::Rect video = layout::VideoArea(960, 720, false);
  QPoint expected(window->left + video.left, window->top + video.bottom - layout::kChatPanelHeight);
  std::optional<platform::Rect> panel;
  // Clicked again until the panel shows: the first click may come before the window takes input.
  for (int attempt = 0; attempt < 10 && !panel; ++attempt) {
    QProcess::execute("xdotool", {"mousemove", QString::number(window->left + (chat.left + chat.right) / 2),
                                  QString::number(window->top + (chat.top + chat.bottom) / 2), "click", "1"});
    testing_support::pumpUntil(
        [&] {
          for (const auto& rect : platform::X11Windows().WindowRects(WindowsOf(program.processId())))
            if (rect && rect->Width() == 960 && rect->Height() == layout::kChatPanelHeight) panel = rect;
          return panel.has_value();
        },
        2000);
  }
  program.terminate();
  EXPECT_TRUE(program.waitForFinished(15000));
  ASSERT_TRUE(panel) << "the chat panel never opened";
  EXPECT_EQ(QPoint(panel->left, panel->top), expected)
      << "the chat panel opened at " << panel->left << "," << panel->top << " for a window at " << window->left << ","
      << window->top;
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, CallWindowPlacementTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                           return info.param ? "WithOpenbox" : "WithoutWindowManager";
                         });

}  // namespace

int main(int argc, char** argv) { return testing_support::RunTestsOnPrivateXServer(argc, argv); }
