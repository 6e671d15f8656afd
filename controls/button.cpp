/*
 * Turns mouse and keyboard input into one of four looks and a command to the parent. The event
 * handlers record what is happening in a few flags and ask for a repaint; CurrentState combines
 * these with the override and the enabled state, and paintEvent uses the result as the index of
 * both the picture frame and the colours. A completed mouse press or Space press ends in Click.
 */
#include "button.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

using namespace platform;

CQVButton::CQVButton() {
  // Pointer movement is seen without a button held, for the hover look; like any push button it
  // takes the focus from a click or the Tab key, so Space reaches it and its focus rectangle shows.
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
}

// A strip of 192 by 48 gives four frames of 48 by 48. The stored id changes only after the frames
// were made.
bool CQVButton::SetImageStrip(int bitmapId, COLORREF maskColor) {
  QImage strip = LoadBitmap(bitmapId);
  if (strip.isNull() || !frames_.Create(bitmapId, QSize(strip.width() / 4, strip.height()), maskColor)) return false;
  stripId_ = bitmapId;
  update();
  return true;
}

void CQVButton::SetBackColors(COLORREF normal, COLORREF hover, COLORREF pressed, COLORREF disabled) {
  // The order must match the State enum, since paintEvent indexes by state.
  back_ = {normal, hover, pressed, disabled};
  update();
}

void CQVButton::SetTextColors(COLORREF normal, COLORREF hover, COLORREF pressed, COLORREF disabled) {
  text_ = {normal, hover, pressed, disabled};
  update();
}

void CQVButton::SetBorderColors(COLORREF normal, COLORREF hover, COLORREF pressed, COLORREF disabled) {
  border_ = {normal, hover, pressed, disabled};
  update();
}

void CQVButton::ShowBorder(bool on) {
  borderShown_ = on;
  update();
}

void CQVButton::SetStateOverride(int state) {
  if (state >= kNormal && state <= kDisabled) stateOverride_ = state;
}

int CQVButton::CurrentState() const {
  int state = stateOverride_;
  // Hover counts only while the override is 0: with override 2 the state stays 2 under the
  // pointer.
  if (hovering_ && stateOverride_ == kNormal) state = kHover;
  // Pressed wins over disabled; both win over the override, which wins over hover.
  if (pressed_)
    state = kPressed;
  else if (!isEnabled())
    state = kDisabled;
  return state;
}

void CQVButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const int state = CurrentState();
  const QRect r = rect();
  painter.fillRect(r, ToQColor(back_[state]));
  if (state < frames_.GetImageCount()) frames_.Draw(painter, state, QPoint(0, 0));

  QRect textRect = r;
  // Moves the centre of the text half a pixel right and down: in a 48 by 48 button from 24, 24 to
  // 24.5, 24.5.
  if (state == kPressed) textRect.adjust(1, 0, 0, 1);
  painter.setPen(ToQColor(text_[state]));
  painter.drawText(textRect, Qt::AlignCenter | Qt::TextSingleLine, GetWindowText());

  if (!borderShown_) return;
  // A one-pixel outline reaches one pixel past the rectangle's width and height, so without this
  // the right and bottom lines would fall outside the button.
  const QRect edge = r.adjusted(0, 0, -1, -1);
  auto line = [&](const QColor& c, QPoint a, QPoint b) {
    painter.setPen(c);
    painter.drawLine(a, b);
  };
  if (state == kNormal || state == kDisabled) {
    painter.setPen(ToQColor(border_[state]));
    painter.drawRect(edge);
  } else {
    // A raised outer edge (light above and left) for hover, a sunken inner edge for pressed.
    QColor light = palette().color(QPalette::Light), dark = palette().color(QPalette::Dark);
    QColor topLeft = state == kHover ? light : dark, bottomRight = state == kHover ? dark : light;
    line(topLeft, edge.topLeft(), edge.topRight());
    line(topLeft, edge.topLeft(), edge.bottomLeft());
    line(bottomRight, edge.bottomLeft(), edge.bottomRight());
    line(bottomRight, edge.topRight(), edge.bottomRight());
  }
  if (hasFocus()) {
    painter.setPen(QPen(palette().color(QPalette::WindowText), 1, Qt::DotLine));
    painter.drawRect(r.adjusted(3, 3, -4, -4));
  }
}

void CQVButton::mousePressEvent(QMouseEvent* event) {
  // Accepted for other mouse buttons too, so the press does not go on to the parent.
  event->accept();
  if (event->button() != Qt::LeftButton || !isEnabled()) return;
  leftDown_ = pressed_ = true;
  update();
}

void CQVButton::mouseMoveEvent(QMouseEvent* event) {
  event->accept();
  bool inside = rect().contains(event->position().toPoint());
  if (inside && !hovering_) {
    hovering_ = true;
    update();
  }
  // While the left button is held, the pressed look follows the pointer: dragging out releases it,
  // coming back restores it. leftDown_ remembers the press meanwhile.
  if (leftDown_ && inside != pressed_) {
    pressed_ = inside;
    update();
  }
}

void CQVButton::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  if (event->button() != Qt::LeftButton || !leftDown_) return;
  bool click = pressed_ && rect().contains(event->position().toPoint());
  leftDown_ = pressed_ = false;
  update();
  // Comes last, with the flags already cleared: the parent may open a menu here, and the button
  // would otherwise stay pressed while it runs.
  if (click) Click();
}

void CQVButton::leaveEvent(QEvent* event) {
  hovering_ = false;
  update();
  Window::leaveEvent(event);
}

void CQVButton::keyPressEvent(QKeyEvent* event) {
  if (event->key() != Qt::Key_Space || !isEnabled()) return Window::keyPressEvent(event);
  if (!event->isAutoRepeat()) {
    spaceDown_ = pressed_ = true;
    update();
  }
}

void CQVButton::keyReleaseEvent(QKeyEvent* event) {
  if (event->key() != Qt::Key_Space) return Window::keyReleaseEvent(event);
  // A held key also sends repeated releases, which would each click. spaceDown_ rules out a Space
  // that was pressed before the focus came here.
  if (event->isAutoRepeat() || !spaceDown_) return;
  spaceDown_ = pressed_ = false;
  update();
  // Checked again because the button may have been disabled while Space was down.
  if (isEnabled()) Click();
}

void CQVButton::Click() { NotifyParent(WM_COMMAND, GetDlgCtrlID()); }

void CQVButton::SetToggle(bool on) {
  // The first call counts as a change even with on false, because a push button becomes a toggle.
  bool changed = !toggle_ || on != on_;
  toggle_ = true;
  on_ = on;
  if (!changed) return;
  QAccessible::State state;
  // These bits tell which states changed, not their new values. The listener reads those from the
  // button, so on_ must be set before the event is sent.
  state.checked = state.pressed = true;
  QAccessibleStateChangeEvent event(this, state);
  QAccessible::updateAccessibility(&event);
}
