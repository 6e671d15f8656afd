// The call window's keys, while it has the focus: M the microphone, V the camera, S desktop sharing,
// F full screen, C the chat panel, each as its toolbar button; and Space held while the microphone is
// muted talks until it is released (push to talk). They take no modifier (Ctrl+C and the like stay
// the toolkit's), never act while a text box has the focus, and leave Enter and Escape as they were.
#include <QApplication>

#include "callwindow/command_ids.h"
#include "callwindow/video_dlg.h"
#include "engine/engine_facade.h"

using namespace platform;

namespace {

// The command of a letter key; 0 for any other key.
UINT CommandOfKey(WPARAM key) {
  switch (key) {
    case 'M': return cmd::Microphone;
    case 'V': return cmd::Camera;
    case 'S': return cmd::ShareDesktopToggle;
    case 'F': return cmd::FullScreen;
    case 'C': return cmd::ChatPanel;
    default: return 0;
  }
}

bool TextBoxHasFocus() {
  // Every widget that takes typed text takes it through the input method.
  QWidget* focus = QApplication::focusWidget();
  return focus && focus->testAttribute(Qt::WA_InputMethodEnabled);
}

}  // namespace

bool CVideoDlg::OnShortcut(const Msg& msg) {
  if (msg.message != WM_KEYDOWN && msg.message != WM_KEYUP) return false;
  bool repeated = (msg.lParam & KEY_REPEATED) != 0, modified = (msg.lParam & KEY_WITH_MODIFIER) != 0;
  if (msg.wParam == VK_SPACE) {
    if (talkingWhileHeld_) {
      // Its repeats and its release are the talk's, not a focused button's.
      if (msg.message == WM_KEYUP && !repeated) {
        talkingWhileHeld_ = false;
        OnCommand(cmd::Microphone);
      }
      return true;
    }
    if (msg.message != WM_KEYDOWN || repeated || modified || TextBoxHasFocus() ||
        !CQVEngineObject::GetEngineObject()->IsLocalAudioMuted())
      return false;  // Space for the button that has the focus
    talkingWhileHeld_ = true;
    OnCommand(cmd::Microphone);
    return true;
  }
  UINT command = CommandOfKey(msg.wParam);
  if (!command || modified || TextBoxHasFocus()) return false;
  if (msg.message == WM_KEYDOWN && !repeated) OnCommand(command);
  return true;
}

void CVideoDlg::changeEvent(QEvent* event) {
  Dialog::changeEvent(event);
  // Space's release goes to whichever window has the focus then: talking ends when this one loses it.
  if (event->type() == QEvent::ActivationChange && !isActiveWindow() && talkingWhileHeld_) {
    talkingWhileHeld_ = false;
    OnCommand(cmd::Microphone);
  }
}
