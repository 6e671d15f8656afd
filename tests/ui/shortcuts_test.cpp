// The call window's keys, sent as real key events: each letter acts as its toolbar button, Space held
// while muted talks until released, and nothing acts with a modifier or while a text box has the focus.
#include <QApplication>
#include <QKeyEvent>
#include <QTest>

#include "platform/resource_ids.h"
#include "ui/call_window_fixture.h"

namespace {

bool MicrophoneMuted(CVideoDlg& dlg) {
  return dlg.ToolbarButton(layout::kMicrophone).ImageStripId() == res::IDB_MICROPHONE_OFF;
}

// A key the way the window system delivers one, repeats included.
void Key(QWidget& target, QEvent::Type type, int key, bool repeat = false) {
  QKeyEvent event(type, key, Qt::NoModifier, key == Qt::Key_Space ? u" "_qs : QString(), repeat);
  QApplication::sendEvent(&target, &event);
}

TEST_F(CallWindowTest, EachLetterActsAsItsToolbarButton) {
  RunCall([&] {
    QTest::keyClick(&dlg, Qt::Key_M);
    EXPECT_TRUE(MicrophoneMuted(dlg));
    QTest::keyClick(&dlg, Qt::Key_M);
    EXPECT_FALSE(MicrophoneMuted(dlg));
    QTest::keyClick(&dlg, Qt::Key_V);
    EXPECT_TRUE(dlg.LocalSurface().IsPlaceholderShown()) << "the camera is off";
    QTest::keyClick(&dlg, Qt::Key_V);
    EXPECT_FALSE(dlg.LocalSurface().IsPlaceholderShown());
    QTest::keyClick(&dlg, Qt::Key_S);
    EXPECT_EQ(dlg.ToolbarButton(layout::kShare).GetStateOverride(), CQVButton::kPressed) << "sharing the desktop";
    QTest::keyClick(&dlg, Qt::Key_S);
    EXPECT_EQ(dlg.ToolbarButton(layout::kShare).GetStateOverride(), 0);
    QTest::keyClick(&dlg, Qt::Key_C);
    EXPECT_TRUE(dlg.ChatPanel().isVisible());
    QTest::keyClick(&dlg, Qt::Key_C);
    EXPECT_FALSE(dlg.ChatPanel().isVisible());
    QTest::keyClick(&dlg, Qt::Key_F);
    EXPECT_TRUE(dlg.IsFullScreen());
    QTest::keyClick(&dlg, Qt::Key_F);
    EXPECT_FALSE(dlg.IsFullScreen());

    // A held key acts once; with a modifier, or any other key, nothing acts.
    Key(dlg, QEvent::KeyPress, Qt::Key_M);
    Key(dlg, QEvent::KeyPress, Qt::Key_M, true);
    Key(dlg, QEvent::KeyRelease, Qt::Key_M);
    EXPECT_TRUE(MicrophoneMuted(dlg));
    QTest::keyClick(&dlg, Qt::Key_M, Qt::ControlModifier);
    QTest::keyClick(&dlg, Qt::Key_X);
    EXPECT_TRUE(MicrophoneMuted(dlg));
    QTest::keyClick(&dlg, Qt::Key_Return);
    QTest::keyClick(&dlg, Qt::Key_Escape);
    EXPECT_TRUE(dlg.isVisible()) << "Enter and Escape never end the call";
  });
}

TEST_F(CallWindowTest, SpaceHeldWhileMutedTalksUntilReleased) {
  RunCall([&] {
    Key(dlg, QEvent::KeyPress, Qt::Key_Space);
    Key(dlg, QEvent::KeyRelease, Qt::Key_Space);
    EXPECT_FALSE(MicrophoneMuted(dlg)) << "not muted: Space does nothing of its own";

    QTest::keyClick(&dlg, Qt::Key_M);
    ASSERT_TRUE(MicrophoneMuted(dlg));
    Key(dlg, QEvent::KeyPress, Qt::Key_Space);
    EXPECT_FALSE(MicrophoneMuted(dlg)) << "talking while Space is held";
    // The key's repeats while held (a release and a press each) keep the talk going.
    Key(dlg, QEvent::KeyRelease, Qt::Key_Space, true);
    Key(dlg, QEvent::KeyPress, Qt::Key_Space, true);
    EXPECT_FALSE(MicrophoneMuted(dlg));
    Key(dlg, QEvent::KeyRelease, Qt::Key_Space);
    EXPECT_TRUE(MicrophoneMuted(dlg)) << "muted again once released";

    // A focused toolbar button does not take the talk's Space for a click of its own.
    dlg.ToolbarButton(layout::kCamera).setFocus();
    Key(dlg.ToolbarButton(layout::kCamera), QEvent::KeyPress, Qt::Key_Space);
    Key(dlg.ToolbarButton(layout::kCamera), QEvent::KeyRelease, Qt::Key_Space);
    EXPECT_TRUE(MicrophoneMuted(dlg));
    EXPECT_FALSE(dlg.LocalSurface().IsPlaceholderShown()) << "the camera button was clicked";
  });
}

TEST_F(CallWindowTest, KeysTypedIntoTheChatBoxAreText) {
  RunCall([&] {
    QTest::keyClick(&dlg, Qt::Key_C);
    ASSERT_TRUE(dlg.ChatPanel().isVisible());
    QLineEdit& box = dlg.ChatPanel().InputBox();
    // Opened by its key, the panel takes the keyboard into its box, as the window system gives it.
    ASSERT_TRUE(testing_support::pumpUntil([&] { return QApplication::focusWidget() == &box; }, 5000))
        << "the box does not have the focus";
    QTest::keyClicks(&box, "mvsfc ");
    EXPECT_EQ(box.text(), u"mvsfc "_qs);
    EXPECT_FALSE(MicrophoneMuted(dlg));
    EXPECT_FALSE(dlg.IsFullScreen());
    EXPECT_TRUE(dlg.ChatPanel().isVisible());
  });
}

}  // namespace
