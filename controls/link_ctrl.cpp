#include "link_ctrl.h"

#include <QMouseEvent>
#include <QPainter>

#include "platform/picture.h"

using namespace platform;

CQVLinkCtrl::CQVLinkCtrl() {
  setCursor(Qt::PointingHandCursor);
  setMouseTracking(true);
}

void CQVLinkCtrl::SetHovering(bool hovering) {
  if (hovering == hovering_) return;
  hovering_ = hovering;
  update();
}

void CQVLinkCtrl::mouseMoveEvent(QMouseEvent* event) {
  Window::mouseMoveEvent(event);
  SetHovering(true);
}

void CQVLinkCtrl::leaveEvent(QEvent* event) {
  Window::leaveEvent(event);
  SetHovering(false);
}

void CQVLinkCtrl::mousePressEvent(QMouseEvent* event) {
  Window::mousePressEvent(event);
  pressed_ = event->button() == Qt::LeftButton;
}

void CQVLinkCtrl::mouseReleaseEvent(QMouseEvent* event) {
  Window::mouseReleaseEvent(event);
  // A click is a press and a release on the label.
  bool click = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
  pressed_ = false;
  if (click) NotifyParent(WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), STN_CLICKED));
}

void CQVLinkCtrl::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // White only behind the characters: the rest of the label is the parent's.
  painter.setBackgroundMode(Qt::OpaqueMode);
  painter.setBackground(ToQColor(kBackground));
  painter.setPen(ToQColor(hovering_ ? kHoverText : kText));
  // Left and top aligned; lines break only where the text has a line break.
  painter.drawText(ClientArea(), Qt::AlignLeft | Qt::AlignTop, GetWindowText());
}
