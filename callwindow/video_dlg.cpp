#include "video_dlg.h"

#include <QGuiApplication>
#include <QPainter>
#include <QResizeEvent>
#include <QScreen>

#include "callwindow/command_ids.h"
#include "callwindow/launch_uid.h"
#include "engine/engine_facade.h"

using namespace platform;

CVideoDlg::CVideoDlg() {
  // Borderless, and a tool window so that it has no taskbar entry.
  setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
  SetBackgroundColor(kBackground);
}

bool CVideoDlg::OnInitDialog() {
  Dialog::OnInitDialog();
  localSurface_.Create(this, Rect{0, 0, 1, 1}, ctrl::LocalSurface, true);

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
  quelvo::rtc::VideoCanvas canvas{localSurface_.GetSafeHwnd(), quelvo::rtc::RENDER_MODE_FIT, uid, nullptr};
  if (engine) engine->setVideoProfile(quelvo::rtc::VIDEO_PROFILE_480P, false);
  engineObject->EnableVideo();
  SetWindowText(title);
  if (engine) {
    engine->setupLocalVideo(canvas);
    engine->startPreview();
  }
  engineObject->JoinChannel(channel, uid);
  engineObject->SetMsgHandlerWnd(GetSafeHwnd());
  return true;
}

void CVideoDlg::CenterWindow() {
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  QRect area = screen->availableGeometry();
  move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
}

bool CVideoDlg::PreTranslateMessage(const Msg& msg) {
  if (msg.message == WM_KEYDOWN && msg.wParam == VK_RETURN) return false;
  if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE) {
    if (fullScreen_) OnCommand(cmd::FullScreen);
    return false;
  }
  return Dialog::PreTranslateMessage(msg);
}

bool CVideoDlg::OnCommand(UINT id) {
  switch (id) {
    case cmd::HangUp:
    case cmd::EndCall:
      EndCall();
      return true;
    default:
      return false;
  }
}

int CVideoDlg::OnNcHitTest(QPoint point) {
  // The whole client area drags the window while the left button is held.
  int area = Dialog::OnNcHitTest(point);
  return area == HTCLIENT ? HTCAPTION : area;
}

void CVideoDlg::EndCall() {
  CQVEngineObject* engineObject = CQVEngineObject::GetEngineObject();
  engineObject->MuteLocalVideo(false);
  engineObject->MuteLocalAudio(false);
  engineObject->EnableScreenCapture(0, false);
  OnCancel();
}

void CVideoDlg::resizeEvent(QResizeEvent* event) {
  Dialog::resizeEvent(event);
  OnSize(event->size().width(), event->size().height());
}

void CVideoDlg::OnSize(int cx, int cy) {
  videoArea_ = Rect{0, kTitleBandHeight, cx, cy - kToolbarBandHeight};
  if (localSurface_.GetSafeHwnd()) localSurface_.MoveWindow(videoArea_, false);
  Invalidate();
}

void CVideoDlg::paintEvent(QPaintEvent* event) {
  Dialog::paintEvent(event);
  QPainter painter(this);
  DrawTitleBar(painter);
}

void CVideoDlg::DrawTitleBar(QPainter& painter) {
  if (fullScreen_) return;
  QRect band(0, 0, width(), kTitleBandHeight);
  painter.fillRect(band, QColor(GetRValue(kTitleBand), GetGValue(kTitleBand), GetBValue(kTitleBand)));
  painter.setPen(Qt::white);
  painter.drawText(band, Qt::AlignCenter | Qt::TextSingleLine, GetWindowText());
}
