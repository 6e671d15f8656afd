/*
 * Turns mouse and key input into a position between min_ and max_ and reports it to the parent as
 * WM_HSCROLL. User input passes through Scroll, which sets the position and then notifies;
 * SetRange and SetPos called from code stay silent. Painting and hit testing share ChannelRect and
 * ThumbRect, which count from the client area's corner, so events and drawing are shifted by that
 * corner.
 */
#include "slider_ctrl.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "platform/resource_ids.h"

using namespace platform;

namespace {

constexpr COLORREF kMask = RGB(255, 0, 255);
constexpr int kChannelMargin = 8;  // from each end of the control to the line's ends

}  // namespace

CQVSliderCtrl::CQVSliderCtrl() {
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(true);
}

// False also when only the active picture is missing; the normal one is then loaded and used all
// the same.
bool CQVSliderCtrl::LoadThumbImages() {
  QImage normal = LoadBitmap(res::IDB_SLIDER_THUMB);
  // The list holds both pictures as its frames 0 and 1.
  if (normal.isNull() || !thumbs_.Create(res::IDB_SLIDER_THUMB, normal.size(), kMask)) return false;
  const bool active = thumbs_.Append(res::IDB_SLIDER_THUMB_ACTIVE, kMask);
  update();
  return active;
}

void CQVSliderCtrl::SetRange(int minimum, int maximum) {
  min_ = minimum;
  max_ = std::max(minimum, maximum);
  // Brings the old position into the new range; max_ is never below min_, which std::clamp
  // requires.
  SetPos(pos_);
}

void CQVSliderCtrl::SetPos(int position) {
  pos_ = std::clamp(position, min_, max_);
  update();
}

QRect CQVSliderCtrl::ChannelRect() const {
  QRect client(QPoint(0, 0), ClientArea().size());
  int middle = client.height() / 2;
  return QRect(QPoint(kChannelMargin, middle - 2), QPoint(client.width() - 1 - kChannelMargin, middle + 1));
}

QRect CQVSliderCtrl::ThumbRect() const {
  QRect channel = ChannelRect();
  // Keeps the division valid when the range holds a single position. With a channel from 8 to 107
  // and a range of 0 to 255, position 128 puts the centre at 8 + 128 * 99 / 255 = 57.
  int span = std::max(1, max_ - min_);
  int centre = channel.left() + static_cast<int>(static_cast<long long>(pos_ - min_) * (channel.width() - 1) / span);
  int middle = ClientArea().height() / 2;
  return QRect(centre - kThumbWidth / 2, middle - kThumbHeight / 2, kThumbWidth, kThumbHeight);
}

// The reverse of ThumbRect, with points beyond the line's ends held to the ends. On a channel from
// 8 to 107 and a range of 0 to 255, x = 58 is offset 50, or 128.8, and gives 129.
int CQVSliderCtrl::PositionAt(int x) const {
  QRect channel = ChannelRect();
  int offset = std::clamp(x - channel.left(), 0, channel.width() - 1);
  // Rounded to the nearest position.
  return min_ + static_cast<int>((static_cast<long long>(offset) * (max_ - min_) * 2 + (channel.width() - 1)) /
                                 (2LL * std::max(1, channel.width() - 1)));
}

void CQVSliderCtrl::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.translate(ClientArea().topLeft());
  QRect client(QPoint(0, 0), ClientArea().size());
  QRect thumb = ThumbRect(), channel = ChannelRect();
  painter.fillRect(client, ToQColor(kBackground));
  int middle = (thumb.top() + thumb.bottom() + 1) / 2;
  int half = kLineThickness / 2;
  int top = middle - half, height = 2 * half;
  // At the lowest position the thumb reaches past the line's start, so the width would be negative
  // without the lower limit of 0; the part after the thumb has the same limit.
  painter.fillRect(QRect(channel.left(), top, std::max(0, thumb.left() - channel.left()), height),
                   ToQColor(kLineBefore));
  int afterThumb = thumb.right() + 1;
  painter.fillRect(QRect(afterThumb, top, std::max(0, channel.right() + 1 - afterThumb), height), ToQColor(kLineAfter));
  if (thumbs_.GetImageCount() == 0) {
    // No pictures: a plain thumb.
    painter.fillRect(thumb, QColor(230, 230, 230));
    painter.setPen(QColor(120, 120, 120));
    painter.drawRect(thumb.adjusted(0, 0, -1, -1));
    return;
  }
  QSize size = thumbs_.FrameSize();
  QPoint centre((thumb.left() + thumb.right() + 1) / 2, middle);
  QPoint at = centre - QPoint(size.width() / 2, size.height() / 2);
  int frame = IsThumbActive() ? 1 : 0;
  // Without an active picture the thumb shows nothing while it is active.
  if (frame < thumbs_.GetImageCount()) thumbs_.Draw(painter, frame, at);
}

void CQVSliderCtrl::SetOverThumb(bool over) {
  if (over == overThumb_) return;
  overThumb_ = over;
  // The area is larger than the thumb because the picture has its own size and may reach beyond
  // ThumbRect.
  update(
      ThumbRect().adjusted(-kThumbWidth, -kThumbHeight, kThumbWidth, kThumbHeight).translated(ClientArea().topLeft()));
}

void CQVSliderCtrl::mousePressEvent(QMouseEvent* event) {
  Window::mousePressEvent(event);
  if (event->button() != Qt::LeftButton) return;
  setFocus(Qt::MouseFocusReason);
  QPoint at = event->position().toPoint() - ClientArea().topLeft();
  QRect thumb = ThumbRect();
  if (thumb.contains(at)) {
    dragging_ = true;
    // Remembers where the thumb was gripped, so that it does not jump to centre itself on the
    // pointer at the first move.
    dragOffset_ = at.x() - thumb.center().x();
    update();
    return;
  }
  // A click on the line moves a page towards it.
  if (at.x() < thumb.left())
    Scroll(pos_ - pageSize_, TB_PAGEUP);
  else
    Scroll(pos_ + pageSize_, TB_PAGEDOWN);
  Notify(TB_ENDTRACK);
}

void CQVSliderCtrl::mouseMoveEvent(QMouseEvent* event) {
  Window::mouseMoveEvent(event);
  QPoint at = event->position().toPoint() - ClientArea().topLeft();
  if (dragging_) {
    int position = PositionAt(at.x() - dragOffset_);
    // Moves that stay on the same position send nothing.
    if (position != pos_) Scroll(position, TB_THUMBTRACK);
  }
  // Asks for the rectangle again, since the drag may just have moved the thumb.
  SetOverThumb(ThumbRect().contains(at));
}

void CQVSliderCtrl::mouseReleaseEvent(QMouseEvent* event) {
  Window::mouseReleaseEvent(event);
  if (event->button() != Qt::LeftButton || !dragging_) return;
  dragging_ = false;
  // The final position goes out first, then the end of the drag.
  Notify(TB_THUMBPOSITION);
  Notify(TB_ENDTRACK);
  update();
}

void CQVSliderCtrl::leaveEvent(QEvent* event) {
  Window::leaveEvent(event);
  SetOverThumb(false);
}

void CQVSliderCtrl::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up: Scroll(pos_ - lineSize_, TB_LINEUP); break;
    case Qt::Key_Right:
    case Qt::Key_Down: Scroll(pos_ + lineSize_, TB_LINEDOWN); break;
    case Qt::Key_PageUp: Scroll(pos_ - pageSize_, TB_PAGEUP); break;
    case Qt::Key_PageDown: Scroll(pos_ + pageSize_, TB_PAGEDOWN); break;
    case Qt::Key_Home: Scroll(min_, TB_TOP); break;
    case Qt::Key_End: Scroll(max_, TB_BOTTOM); break;
    // Keys not used here go to the base class and send no TB_ENDTRACK.
    default: return Window::keyPressEvent(event);
  }
  Notify(TB_ENDTRACK);
}

// Callers may pass a position beyond the range, as SetPos limits it. The parent is told even if
// the position did not change, and by then pos_ holds the new value.
void CQVSliderCtrl::Scroll(int position, Notification code) {
  SetPos(position);
  Notify(code);
}

// Only the two thumb codes carry the position, in the high word; for the others that word is 0 and
// the parent has to ask the control.
void CQVSliderCtrl::Notify(Notification code) {
  bool carriesPosition = code == TB_THUMBTRACK || code == TB_THUMBPOSITION;
  NotifyParent(WM_HSCROLL, MAKEWPARAM(code, carriesPosition ? static_cast<UINT>(pos_) : 0));
}
