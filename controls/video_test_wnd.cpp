#include "video_test_wnd.h"

#include <QPainter>
#include <QResizeEvent>

using namespace platform;

void CQVVideoTestWnd::OnCreate() {
  preview_.Create(this, Rect{kBarWidth, 0, width() - kBarWidth, height()}, static_cast<UINT>(-1), true);
  preview_.SetWindowText(QStringLiteral("QuelvoVideoWnd"));
}

void CQVVideoTestWnd::SetVolumeRange(int fullScale) {
  if (fullScale <= 0) return;  // the full scale divides when the meter is painted
  fullScale_ = fullScale;
  Invalidate();
}

void CQVVideoTestWnd::SetVolume(int level) {
  level_ = level < 0 || level > fullScale_ ? 0 : level;
  Invalidate();
}

void CQVVideoTestWnd::resizeEvent(QResizeEvent* event) {
  Window::resizeEvent(event);
  if (preview_.GetSafeHwnd())
    preview_.MoveWindow(Rect{kBarWidth, 0, event->size().width() - kBarWidth, event->size().height()}, true);
}

void CQVVideoTestWnd::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  int w = width(), h = height();
  painter.fillRect(rect(), QColor(112, 112, 112));
  painter.fillRect(0, 0, kBarWidth, h, QColor(38, 38, 38));
  painter.fillRect(w - kBarWidth, 0, kBarWidth, h, QColor(38, 38, 38));
  int segments = h / 5;
  // In 64 bits: a level near a huge full scale times the segments does not fit an int.
  auto lit = static_cast<long long>(level_) * segments / fullScale_;
  for (int i = 0; i < segments; ++i) {
    // Counted upward from the bottom edge; the lowest segment is lit even at level 0.
    int y = h - 5 * i - 3;
    QColor colour = i <= lit ? QColor(208, 208, 208) : QColor(32, 32, 32);
    painter.fillRect(0, y, kBarWidth, 3, colour);
    painter.fillRect(w - kBarWidth, y, kBarWidth, 3, colour);
  }
}
