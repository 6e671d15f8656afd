#include "video_wnd.h"

#include <QMouseEvent>
#include <QPainter>

using namespace platform;

void CQVVideoWnd::OnCreate() {
  CQVRenderWindow::OnCreate();
  info_.Create(this, Rect{0, 0, CQVInfoWnd::kWidth, CQVInfoWnd::kHeight}, static_cast<UINT>(-1), true);
  PlaceOverlay();
}

bool CQVVideoWnd::SetPlaceholderImage(int bitmapId, int width, int height, COLORREF maskColor) {
  if (!placeholder_.Create(bitmapId, QSize(width, height), maskColor)) return false;
  Invalidate();
  return true;
}

void CQVVideoWnd::SetBackgroundColor(COLORREF color) {
  background_ = color;
  Invalidate();
}

void CQVVideoWnd::ShowPlaceholder(bool on) {
  placeholderMode_ = on;
  Invalidate();
}

void CQVVideoWnd::SetUserId(unsigned int uid) {
  // A surface given to someone else no longer shows the previous user's last frame.
  if (uid != uid_) ClearVideo();
  uid_ = uid;
  info_.ShowWindow(uid != 0);
}

void CQVVideoWnd::ShowStatsOverlay(bool show) {
  info_.ShowStats(show);
  Invalidate();
}

void CQVVideoWnd::SetLargeMode(bool on) {
  largeMode_ = on;
  PlaceOverlay();
}

void CQVVideoWnd::PlaceOverlay() {
  if (!info_.GetSafeHwnd()) return;
  const QRect client = ClientArea();
  int x = (client.width() - CQVInfoWnd::kWidth) / 2;
  int y = client.height() - (largeMode_ ? 28 : 24);
  info_.MoveWindow(Rect{x, y, x + CQVInfoWnd::kWidth, y + CQVInfoWnd::kHeight}, true);
}

void CQVVideoWnd::resizeEvent(QResizeEvent* event) {
  CQVRenderWindow::resizeEvent(event);
  PlaceOverlay();
}

void CQVVideoWnd::PaintBackground(QPainter& painter) {
  painter.fillRect(rect(), ToQColor(background_));
  if (placeholder_.GetImageCount() == 0) return;
  QSize picture = placeholder_.FrameSize();
  const QRect client = ClientArea();
  int x = client.left() + std::max(0, (client.width() - picture.width()) / 2);
  int y = client.top() + std::max(0, (client.height() - picture.height()) / 2);
  placeholder_.Draw(painter, 0, QPoint(x, y));
}

void CQVVideoWnd::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (placeholderMode_ || !PaintVideo(painter)) PaintBackground(painter);
}

void CQVVideoWnd::NotifyParent(UINT message) {
  if (Window* parent = GetParentWindow())
    SendMessage(parent->GetSafeHwnd(), message, reinterpret_cast<WPARAM>(this), static_cast<LPARAM>(uid_));
}

void CQVVideoWnd::mousePressEvent(QMouseEvent* event) {
  // The press that completes a double click never arrives here: the toolkit turns it into the
  // double-click event (same button, within the interval and the drag distance).
  if (event->button() == Qt::LeftButton)
    NotifyParent(QVMSG_VIDEO_SELECT);
  else if (event->button() == Qt::RightButton)
    NotifyParent(QVMSG_VIDEO_TOGGLE_LARGE);
  CQVRenderWindow::mousePressEvent(event);
}

void CQVVideoWnd::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) NotifyParent(QVMSG_VIDEO_TOGGLE_LARGE);
  event->accept();
}
