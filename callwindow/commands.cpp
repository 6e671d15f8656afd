// The call window's commands: the toolbar (camera, microphone, speaker, hang-up, share, full screen,
// chat, More) and the commands without a control of their own (minimise, maximise, end of call,
// desktop sharing, the window picker, statistics, filter, the More menu).
#include <QIcon>
#include <QMenu>
#include <QPixmap>
#include <cstdio>
#include <iterator>

#include "callwindow/command_ids.h"
#include "callwindow/video_dlg.h"
#include "engine/engine_facade.h"
#include "engine/frame_observers.h"
#include "lang/lang.h"
#include "platform/desktop.h"
#include "platform/resource_ids.h"
#include "platform/x11_windows.h"

using namespace platform;

namespace {

constexpr COLORREF kMagenta = RGB(255, 0, 255);
constexpr COLORREF kToolbarGround = RGB(38, 38, 38);

struct ButtonSpec {
  layout::ToolbarButton button;
  UINT command;
  int strip;
};

// In the order they are styled: share, camera, microphone, speaker, full screen, hang-up, chat, More.
constexpr ButtonSpec kButtons[] = {
    {layout::kShare, cmd::ShareDesktopToggle, res::IDB_SHARE},
    {layout::kCamera, cmd::Camera, res::IDB_CAMERA},
    {layout::kMicrophone, cmd::Microphone, res::IDB_MICROPHONE},
    {layout::kSpeaker, cmd::Speaker, res::IDB_SPEAKER},
    {layout::kFullScreen, cmd::FullScreen, res::IDB_FULL_SCREEN},
    {layout::kHangUp, cmd::HangUp, res::IDB_HANGUP},
    {layout::kChat, cmd::ChatPanel, res::IDB_CHAT},
    {layout::kMore, cmd::MoreMenu, res::IDB_MORE},
};

// The microphone and the speaker button each switch one sound of the facade and show its state.
struct SoundSwitch {
  bool (CQVEngineObject::*isMuted)() const;
  bool (CQVEngineObject::*mute)(bool);
  int strip, mutedStrip;
};
constexpr SoundSwitch kMicrophoneSwitch{&CQVEngineObject::IsLocalAudioMuted, &CQVEngineObject::MuteLocalAudio,
                                        res::IDB_MICROPHONE, res::IDB_MICROPHONE_OFF};
constexpr SoundSwitch kSpeakerSwitch{&CQVEngineObject::IsAllRemoteAudioMuted, &CQVEngineObject::MuteAllRemoteAudio,
                                     res::IDB_SPEAKER, res::IDB_SPEAKER_OFF};

void ToggleSound(const SoundSwitch& sound, CQVButton& button) {
  CQVEngineObject* engineObject = CQVEngineObject::GetEngineObject();
  bool mute = !(engineObject->*sound.isMuted)();
  (engineObject->*sound.mute)(mute);
  button.SetImageStrip(mute ? sound.mutedStrip : sound.strip, kMagenta);
}

}  // namespace

void CVideoDlg::CreateButtons() {
  for (const ButtonSpec& spec : kButtons) buttons_[spec.button].Create(this, Rect{0, 0, 1, 1}, spec.command, true);
}

void CVideoDlg::StyleButtons() {
  for (const ButtonSpec& spec : kButtons) {
    CQVButton& button = buttons_[spec.button];
    button.SetBackColors(kToolbarGround, kToolbarGround, kToolbarGround, kToolbarGround);
    button.ShowBorder(false);
    button.SetImageStrip(spec.strip, kToolbarGround);
  }
  // Tab goes through the toolbar from left to right, as the buttons stand.
  for (int b = 1; b < layout::kButtonCount; ++b) QWidget::setTabOrder(&buttons_[b - 1], &buttons_[b]);
  UpdateAccessibility();
}

bool CVideoDlg::OnCommand(UINT id) {
  bool handled = RunCommand(id);
  if (!handled || !GetSafeHwnd()) return handled;
  UpdateAccessibility();
  if (observer_ && callState_ != CallState::Ended) observer_->CallChanged();
  return handled;
}

bool CVideoDlg::SendChatText(const QString& text) { return chat_.SendText(text); }

bool CVideoDlg::RunCommand(UINT id) {
  switch (id) {
    case cmd::HangUp: EndCall(); return true;
    case cmd::EndCall:
      // SIGTERM, SIGINT or SIGHUP (the host, or the session ending).
      endReason_ = QStringLiteral("signal");
      EndCall();
      return true;
    case cmd::Microphone: ToggleMicrophone(); return true;
    case cmd::FullScreen: ToggleFullScreen(); return true;
    case cmd::Camera: ToggleCamera(); return true;
    case cmd::ShareDesktopToggle: ToggleShare(); return true;
    case cmd::Speaker: ToggleSpeaker(); return true;
    case cmd::MoreMenu: ShowMoreMenu(); return true;
    case cmd::Minimise: showMinimized(); return true;
    case cmd::MaximiseRestore: MaximiseOrRestore(); return true;
    case cmd::ShareDesktop: ShareDesktop(); return true;
    case cmd::VideoInfo: ToggleStats(); return true;
    case cmd::Filter: ToggleFilter(); return true;
    case cmd::ChatPanel: ToggleChatPanel(); return true;
    case cmd::PickWindow: OpenWindowPicker(); return true;
    case cmd::ReceiveNoVideo: ToggleReceivedVideo(); return true;
    case cmd::DeviceSettings: ShowDeviceDialog(); return true;
    default: return false;
  }
}

void CVideoDlg::ToggleMicrophone() { ToggleSound(kMicrophoneSwitch, buttons_[layout::kMicrophone]); }

void CVideoDlg::ToggleSpeaker() { ToggleSound(kSpeakerSwitch, buttons_[layout::kSpeaker]); }

void CVideoDlg::ToggleCamera() {
  CQVEngineObject* engineObject = CQVEngineObject::GetEngineObject();
  if (!engineObject->IsLocalVideoMuted()) {
    engineObject->MuteLocalVideo(true);
    buttons_[layout::kCamera].SetImageStrip(res::IDB_CAMERA_OFF, kMagenta);
    LocalSurface().SetPlaceholderImage(res::IDB_PERSON, 96, 96, RGB(255, 255, 255));
    LocalSurface().ShowPlaceholder(true);
  } else {
    engineObject->EnableVideo();
    engineObject->MuteLocalVideo(false);
    buttons_[layout::kCamera].SetImageStrip(res::IDB_CAMERA, kMagenta);
    LocalSurface().ShowPlaceholder(false);
  }
  RepaintLocalSurface();
}

void CVideoDlg::ToggleFullScreen() {
  fullScreen_ = !fullScreen_;
  if (fullScreen_) {
    showMaximized();
  } else {
    // Leaving full screen restores the window, so it is no longer maximised either.
    maximised_ = false;
    showNormal();
  }
  videoArea_ = layout::VideoArea(width(), height(), fullScreen_);
  ShowCurrentLayout();
  PlaceChatPanel();
  Invalidate();
}

void CVideoDlg::ToggleShare() {
  CQVEngineObject* engineObject = CQVEngineObject::GetEngineObject();
  if (engineObject->IsScreenCaptureEnabled()) {
    engineObject->EnableScreenCapture(0, false);
    buttons_[layout::kShare].SetStateOverride(0);
    buttons_[layout::kShare].update();
  } else {
    ShareDesktop();
  }
  Invalidate();
}

void CVideoDlg::ShareDesktop() {
  // For its side effect: the engine is made here if nothing has made it yet.
  CQVEngineObject::GetEngine();
  HWND desktop = GetDesktopWindow();
  if (!CQVEngineObject::GetEngineObject()->EnableScreenCapture(desktop, true)) return TellShareRefused(desktop);
  buttons_[layout::kShare].SetStateOverride(CQVButton::kPressed);
  buttons_[layout::kShare].update();
  LocalSurface().SetPlaceholderImage(res::IDB_DESKTOP_SHARED, 145, 145, RGB(255, 255, 255));
  LocalSurface().ShowPlaceholder(true);
  RepaintLocalSurface();
}

void CVideoDlg::OpenWindowPicker() { picker_.Open(); }

void CVideoDlg::ShowDeviceDialog() {
  // Exactly centred: QRect::center() rounds an even size's middle down, a pixel up and to the left.
  device_.move(geometry().topLeft() + QPoint((width() - device_.width()) / 2, (height() - device_.height()) / 2));
  device_.ShowWindow(true);
  device_.raise();
  device_.activateWindow();
}

void CVideoDlg::ShareWindow(HWND window) {
  // Picked windows are X window ids: this window's own is its native id.
  if (window == static_cast<HWND>(winId())) LocalSurface().Invalidate();
  if (!CQVEngineObject::GetEngineObject()->EnableScreenCapture(window, true)) return TellShareRefused(window);
  buttons_[layout::kShare].SetStateOverride(CQVButton::kPressed);
  buttons_[layout::kShare].update();
}

void CVideoDlg::TellShareRefused(HWND window) {
  QString why = window ? X11Windows().WhyNotShareable(window) : QStringLiteral("no window was under the pointer");
  if (why.isEmpty()) why = QStringLiteral("the engine refused it");
  std::fprintf(stderr, "QuelvoVideo: sharing window 0x%lx did not start: %s\n", static_cast<unsigned long>(window),
               why.toUtf8().constData());
  notice_.ShowNotice(QString::fromUtf16(GetLangString("IDS_VIDEO_SHAREREFUSED")), videoArea_);
}

void CVideoDlg::ToggleChatPanel() {
  if (chat_.IsWindowVisible()) {
    chat_.ShowWindow(false);
    buttons_[layout::kChat].SetStateOverride(0);
    return;
  }
  // Placed before it shows, so that it never appears anywhere else first.
  MoveChatPanel();
  chat_.ShowWindow(true);
  buttons_[layout::kChat].SetStateOverride(CQVButton::kPressed);
  chat_.activateWindow();
  chat_.InputBox().setFocus();
}

void CVideoDlg::PlaceChatPanel() {
  if (chat_.IsWindowVisible()) MoveChatPanel();
}

void CVideoDlg::MoveChatPanel() {
  // Over the bottom 150 pixels of the video area, full width, wherever the video area is (full screen
  // included); the panel is a window of its own, placed in screen coordinates.
  QPoint origin = mapToGlobal(QPoint(videoArea_.left, videoArea_.bottom - layout::kChatPanelHeight));
  chat_.MoveWindow(
      Rect{origin.x(), origin.y(), origin.x() + videoArea_.Width(), origin.y() + layout::kChatPanelHeight});
}

void CVideoDlg::RepaintLocalSurface() {
  LocalSurface().UpdateWindow();
  UpdateWindow();
}

void CVideoDlg::MaximiseOrRestore() {
  // While maximised by this command the small local picture keeps wider margins.
  maximised_ = !isMaximized();
  if (maximised_)
    showMaximized();
  else
    showNormal();
  OnSize(width(), height());
}

void CVideoDlg::ToggleStats() {
  bool show = !stats_;
  for (int i = 0; i < 4; ++i) RemoteSurface(i).ShowStatsOverlay(show);
  stats_ = show;
}

void CVideoDlg::ToggleFilter() {
  RegisterFrameObservers(!filter_);
  filter_ = !filter_;
}

void CVideoDlg::ToggleReceivedVideo() {
  CQVEngineObject* engineObject = CQVEngineObject::GetEngineObject();
  if (!engineObject->MuteAllRemoteVideo(!engineObject->IsAllRemoteVideoMuted())) return;
  marks_.NoVideo(engineObject->IsAllRemoteVideoMuted());
  ShowMarks();
}

void CVideoDlg::ShowMoreMenu() {
  struct Item {
    const char* key;
    UINT command;
    bool ticked;
  };
  const Item items[] = {
      {"IDS_VIDEO_MOREINFO", cmd::VideoInfo, stats_},
      {"IDS_VIDEO_MOREDEVICE", cmd::DeviceSettings, false},
      {"IDS_VIDEO_MOREFILTER", cmd::Filter, filter_},
      {"IDS_VIDEO_MORESHARE", cmd::PickWindow, false},
      {"IDS_VIDEO_MORENOVIDEO", cmd::ReceiveNoVideo, CQVEngineObject::GetEngineObject()->IsAllRemoteVideoMuted()}};
  QMenu menu(this);
  for (std::size_t i = 0; i < std::size(items); ++i) {
    // The window picker's item has no picture of its own in the skin.
    QIcon icon = i < menuImages_.size() ? menuImages_[i] : QIcon();
    QAction* action = menu.addAction(icon, QString::fromUtf16(GetLangString(items[i].key)));
    action->setData(items[i].command);
    action->setCheckable(items[i].command == cmd::VideoInfo || items[i].command == cmd::Filter ||
                         items[i].command == cmd::ReceiveNoVideo);
    action->setChecked(items[i].ticked);
  }
  Rect anchor = buttons_[layout::kMore].GetWindowRect();
  QAction* chosen = menu.exec(QPoint(anchor.left - 60, anchor.top - 75));
  // Carried out once the menu is gone from the screen: the window picker takes a picture of it.
  if (chosen) PostMessage(GetSafeHwnd(), WM_COMMAND, chosen->data().toUInt(), 0);
}
