#include "video_dlg.h"

#include <QGuiApplication>
#include <QPainter>
#include <QResizeEvent>
#include <QScreen>

#include "callwindow/command_ids.h"
#include "callwindow/launch_uid.h"
#include "controls/accessibility.h"
#include "engine/engine_facade.h"
#include "platform/picture.h"
#include "platform/resource_ids.h"

using namespace platform;

CVideoDlg::CVideoDlg() {
  // Borderless, and a tool window so that it has no taskbar entry.
  setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
  SetBackgroundColor(kBackground);
}

bool CVideoDlg::OnInitDialog() {
  accessibility::Install();
  Dialog::OnInitDialog();
  device_.CreateModeless(this);
  picker_.CreateModeless(this);
  chat_.CreateModeless(this);
  notice_.Create(this, Rect{0, 0, 1, 1}, 0, false);
  CreateButtons();
  CreateSurfaces();
  // The camera test gives the local video back to this window's own picture.
  device_.SetCallView(LocalSurface().GetSafeHwnd());
  StyleButtons();
  menuImages_ = {LoadIcon(res::IDB_MENU_VIDEO_INFO), LoadIcon(res::IDB_MENU_DEVICE), LoadIcon(res::IDB_MENU_FILTER)};

  MoveWindow(Rect{0, 0, kWidth, kHeight}, true);
  OnSize(kWidth, kHeight);
  CenterWindow();

  QString title = title_, channel = channel_, uidText = uid_, appId = appId_;
  unsigned int uid = ParseLaunchUid(uidText);

  CQVEngineObject* engineObject = CQVEngineObject::GetEngineObject(appId);
  engineObject->EnableVideo();
  engineObject->SetLogFilePath();
  quelvo::rtc::IRtcEngine* engine = CQVEngineObject::GetEngine();
  if (engine) engine->enableLastmileTest();
  engineObject->SetMsgHandlerWnd(GetSafeHwnd());
  quelvo::rtc::VideoCanvas canvas{LocalSurface().GetSafeHwnd(), quelvo::rtc::RENDER_MODE_FIT, uid, nullptr};
  if (engine) engine->setVideoProfile(quelvo::rtc::VIDEO_PROFILE_480P, false);
  // Again on purpose: video is on once more after the profile is set, as the start-up order has it.
  engineObject->EnableVideo();
  SetWindowText(title);
  if (engine) {
    engine->setupLocalVideo(canvas);
    engine->startPreview();
  }
  engineObject->JoinChannel(channel, uid);
  // Again on purpose: whatever took the events meanwhile, they come to the call window from the join on.
  engineObject->SetMsgHandlerWnd(GetSafeHwnd());
  // Beyond the start-up above: the speakers' levels, for the outline of whoever is talking.
  levelsClock_.start();
  engineObject->SetSpeakerLevelsInterval(RemoteMarks::kLevelsIntervalMs);
  // The host's start state, through the buttons' own commands, before any media is sent.
  if (startMicrophoneMuted_) OnCommand(cmd::Microphone);
  if (startCameraMuted_) OnCommand(cmd::Camera);
  return true;
}

void CVideoDlg::CenterWindow() {
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  QRect area = screen->availableGeometry();
  // The available area need not start at 0,0, so its origin is added: for 1920 x 1040 starting at
  // 0,40 a 960 x 720 window goes to x = 480 and y = 40 + 160 = 200.
  move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
}

bool CVideoDlg::PreTranslateMessage(const Msg& msg) {
  if (OnShortcut(msg)) return true;
  if (msg.message == WM_KEYDOWN && msg.wParam == VK_RETURN) return false;
  if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE) {
    if (fullScreen_) OnCommand(cmd::FullScreen);
    return false;
  }
  return Dialog::PreTranslateMessage(msg);
}

void CVideoDlg::OnClose() {
  endReason_ = QStringLiteral("closed");
  OnCommand(cmd::HangUp);
}

int CVideoDlg::OnNcHitTest(QPoint point) {
  // The whole client area drags the window while the left button is held.
  int area = Dialog::OnNcHitTest(point);
  return area == HTCLIENT ? HTCAPTION : area;
}

LRESULT CVideoDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == QVMSG_VIDEO_TOGGLE_LARGE || message == QVMSG_VIDEO_SELECT) {
    OnSurfaceClick(message, wParam);
    return 0;
  }
  if (message == QVMSG_VIDEO_WHEEL) {
    OnSurfaceWheel(reinterpret_cast<CQVVideoWnd*>(wParam), static_cast<int>(lParam));
    return 0;
  }
  if (message == QVMSG_WINDOW_PICKED) {
    ShareWindow(static_cast<HWND>(wParam));
    return 0;
  }
  if (OnEngineEvent(message, wParam)) return 0;
  return Dialog::WindowProc(message, wParam, lParam);
}

void CVideoDlg::EndCall() {
  callState_ = CallState::Ended;
  if (observer_) {
    observer_->CallChanged();
    observer_->OnEnded(endReason_);
  }
  users_.Clear();
  chat_.ShowWindow(false);
  device_.ShowWindow(false);
  CQVEngineObject* engineObject = CQVEngineObject::GetEngineObject();
  engineObject->MuteLocalVideo(false);
  buttons_[layout::kCamera].SetImageStrip(res::IDB_CAMERA, RGB(255, 0, 255));
  engineObject->MuteLocalAudio(false);
  buttons_[layout::kMicrophone].SetStateOverride(0);
  buttons_[layout::kMicrophone].SetImageStrip(res::IDB_MICROPHONE, RGB(255, 0, 255));
  engineObject->EnableScreenCapture(0, false);
  buttons_[layout::kShare].SetStateOverride(0);
  buttons_[layout::kChat].SetStateOverride(0);
  chat_.ClearHistory();
  OnCancel();
}

void CVideoDlg::resizeEvent(QResizeEvent* event) {
  Dialog::resizeEvent(event);
  OnSize(event->size().width(), event->size().height());
}

// The chat panel is placed in screen coordinates, so it must be placed again whenever this window
// moves.
void CVideoDlg::moveEvent(QMoveEvent* event) {
  Dialog::moveEvent(event);
  PlaceChatPanel();
}

void CVideoDlg::showEvent(QShowEvent* event) {
  Dialog::showEvent(event);
  AssignSurfaces();
}

void CVideoDlg::paintEvent(QPaintEvent* event) {
  Dialog::paintEvent(event);
  QPainter painter(this);
  DrawTitleBar(painter);
}

void CVideoDlg::DrawTitleBar(QPainter& painter) {
  if (fullScreen_) return;
  QRect band(0, 0, width(), layout::kTitleBand);
  painter.fillRect(band, ToQColor(kTitleBand));
  painter.setPen(Qt::white);
  painter.drawText(band, Qt::AlignCenter | Qt::TextSingleLine, GetWindowText());
}
