/*
 * Keeps the latest figures and draws them as one centred line. The setters store their value even
 * while the text is off and repaint only while it is on, so ShowStats brings up current numbers.
 */
#include "info_wnd.h"

#include <QPainter>

#include "platform/picture.h"

void CQVInfoWnd::ShowStats(bool show) {
  textShown_ = show;
  ShowWindow(show);
  Invalidate();
}

void CQVInfoWnd::SetVideoSize(int width, int height) {
  width_ = width;
  height_ = height;
  RepaintIfShown();
}

void CQVInfoWnd::SetFrameRate(int fps) {
  frameRate_ = fps;
  RepaintIfShown();
}

void CQVInfoWnd::SetBitrate(int kbps) {
  bitrate_ = kbps;
  RepaintIfShown();
}

void CQVInfoWnd::RepaintIfShown() {
  if (textShown_) UpdateWindow();
}

QString CQVInfoWnd::StatsText() const {
  return QString::asprintf("%dx%d, %dfps, %dK", width_, height_, frameRate_, bitrate_);
}

void CQVInfoWnd::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), platform::ToQColor(kBackground));
  // The owner can show this window while the text is off, as CQVVideoWnd::SetUserId may; then just
  // the coloured strip appears.
  if (!textShown_) return;
  painter.setPen(Qt::white);
  // Centred across; the line's top sits 4 pixels below the strip's top.
  painter.drawText(rect().adjusted(0, 4, 0, 0), Qt::AlignHCenter | Qt::AlignTop, StatsText());
}
