/*
 * Sizes a small window to its text, places it at the top of the given area and lets one
 * single-shot timer hide it. Each new notice restarts or stops that timer, so an earlier notice's
 * timeout cannot hide a later one.
 */
#include "notice_wnd.h"

#include <QAccessible>
#include <QPainter>

#include "platform/picture.h"

using namespace platform;

CQVNoticeWnd::CQVNoticeWnd() {
  hideTimer_.setSingleShot(true);
  QObject::connect(&hideTimer_, &QTimer::timeout, [this] { ShowWindow(false); });
}

void CQVNoticeWnd::ShowNotice(const QString& text, const Rect& area, bool lasting) {
  text_ = text;
  // Centred drawing splits the extra evenly: kPadding at each side, half of it above and below.
  QSize size = fontMetrics().size(Qt::TextSingleLine, text) + QSize(2 * kPadding, kPadding);
  int left = area.left + (area.Width() - size.width()) / 2;
  int top = area.top + kPadding;
  MoveWindow(Rect{left, top, left + size.width(), top + size.height()});
  ShowWindow(true);
  raise();
  if (lasting)
    hideTimer_.stop();
  else
    hideTimer_.start(kShownMs);
  // Read out by a screen reader as it shows.
  QAccessibleEvent shown(this, QAccessible::NameChanged);
  QAccessible::updateAccessibility(&shown);
  QAccessibleEvent alert(this, QAccessible::Alert);
  QAccessible::updateAccessibility(&alert);
}

void CQVNoticeWnd::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), ToQColor(kBackground));
  painter.setPen(Qt::white);
  painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text_);
}
