/*
 * Draws a drop-down as two windows that share one state: the closed box, and a pop-up list that
 * the box owns as a member. The list holds the items and the selected index, and the box reads and
 * changes them there. A press on the box goes through ShowList, which sizes, places and shows the
 * list; a press on a row comes back through Choose, which records the selection, tells the parent
 * and closes the list. Rows are counted from the top of the visible part, so an item's index is
 * FirstItem() plus its row.
 */
#include "combo_box.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QWheelEvent>
#include <algorithm>

#include "platform/resource_ids.h"

using namespace platform;

namespace {

constexpr COLORREF kMask = RGB(255, 0, 255);
constexpr int kArrowSize = 12;
constexpr int kTextFlags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;

void DrawElided(QPainter& painter, const QRect& area, const QString& text) {
  painter.drawText(area, kTextFlags, painter.fontMetrics().elidedText(text, Qt::ElideRight, area.width()));
}

}  // namespace

// The list.

CQVComboBoxList::CQVComboBoxList(CQVComboBox& owner) : owner_(owner), scrollBar_(Qt::Vertical, this) {
  // A pop-up: above every window, and every click comes to it until it closes, also one outside it.
  setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
  // A click on the box that closes the list must not open it again.
  setAttribute(Qt::WA_NoMouseReplay);
  // Without tracking, move events come only while a button is held, and no row would change colour
  // under the pointer.
  setMouseTracking(true);
  QObject::connect(&scrollBar_, &QScrollBar::valueChanged, [this] { update(); });
}

bool CQVComboBoxList::Create(UINT controlId) { return Window::Create(nullptr, Rect{0, 0, 1, 1}, controlId, false); }

QString CQVComboBoxList::GetItemText(int index) const {
  return index >= 0 && index < Count() ? items_.at(index) : QString();
}

QRect CQVComboBoxList::ItemArea() const { return QRect(0, 0, width() - scrollBar_.width(), height()); }

// The scroll value is in pixels, but drawing starts at a whole item: with rows of 24, a value of
// 40 gives item 1.
int CQVComboBoxList::FirstItem() const { return itemHeight_ > 0 ? scrollBar_.value() / itemHeight_ : 0; }

int CQVComboBoxList::RowAt(QPoint point) const {
  if (itemHeight_ <= 0 || !ItemArea().contains(point)) return -1;
  int row = point.y() / itemHeight_;
  return FirstItem() + row < Count() ? row : -1;
}

void CQVComboBoxList::SetHoverRow(int row) {
  if (row == hoverRow_) return;
  hoverRow_ = row;
  update();
}

void CQVComboBoxList::UpdateScrollRange() {
  int area = ItemArea().height();
  // Ten rows of 24 in an area of 200 give a range of 0 to 40; items that all fit give 0 to 0.
  scrollBar_.setRange(0, std::max(0, Count() * itemHeight_ - area));
  scrollBar_.setPageStep(std::max(1, area));
  scrollBar_.setSingleStep(std::max(1, itemHeight_));
}

void CQVComboBoxList::resizeEvent(QResizeEvent* event) {
  Window::resizeEvent(event);
  int barWidth = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  scrollBar_.setGeometry(width() - barWidth, 0, barWidth, height());
  UpdateScrollRange();
}

void CQVComboBoxList::hideEvent(QHideEvent* event) {
  Window::hideEvent(event);
  // Otherwise the next opening would colour the row hovered last time before the pointer had
  // moved.
  hoverRow_ = -1;
  // However the list closed (a click, Escape), the box shows it closed.
  owner_.update();
}

void CQVComboBoxList::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QRect area = ItemArea();
  painter.setPen(ToQColor(kBorder));
  painter.drawRect(area.adjusted(0, 0, -1, -1));
  painter.fillRect(area.adjusted(1, 1, -1, -1), ToQColor(kBackground));
  painter.setFont(font_);
  // Rows from the top item down; the selected item is not marked, only the row under the pointer.
  QRect row(QPoint(5, 1), QPoint(area.width() - 35 - 1, itemHeight_ - 2 - 1));
  for (int i = FirstItem(); i < Count() && row.top() < area.height(); ++i, row.translate(0, itemHeight_)) {
    painter.fillRect(row, ToQColor(kBackground));
    painter.setPen(ToQColor(i - FirstItem() == hoverRow_ ? kHoverText : kText));
    DrawElided(painter, row, items_.at(i));
  }
}

void CQVComboBoxList::mouseMoveEvent(QMouseEvent* event) {
  Window::mouseMoveEvent(event);
  SetHoverRow(RowAt(event->position().toPoint()));
}

void CQVComboBoxList::mousePressEvent(QMouseEvent* event) {
  QPoint at = event->position().toPoint();
  bool inside = rect().contains(at);
  if (inside && event->button() != Qt::LeftButton) return;
  // The row under the click itself, whatever the pointer hovered before; below the last item, or
  // outside the list, nothing is chosen.
  int row = RowAt(at);
  if (row < 0) {
    owner_.ShowList(false);
    return;
  }
  owner_.Choose(FirstItem() + row);
}

void CQVComboBoxList::wheelEvent(QWheelEvent* event) {
  // Turning the wheel away from the user gives a positive delta and lowers the value: a usual
  // notch of 120 moves 240 pixels, and setValue keeps the result within the range.
  scrollBar_.setValue(scrollBar_.value() - 2 * event->angleDelta().y());
  SetHoverRow(RowAt(event->position().toPoint()));
  event->accept();
}

// The closed box.

CQVComboBox::CQVComboBox() : list_(*this) {
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
}

bool CQVComboBox::Create(Window* parent, const Rect& rect, UINT controlId) {
  if (!list_.Create(controlId + 1)) return false;
  return Window::Create(parent, rect, controlId, true);
}

bool CQVComboBox::LoadArrowImages() {
  if (!arrows_.Create(res::IDB_COMBO_ARROWS, QSize(kArrowSize, kArrowSize), kMask)) return false;
  update();
  return true;
}

void CQVComboBox::SetTextFont(const QFont& font) {
  font_ = font;
  list_.font_ = font;
  list_.update();
  update();
}

void CQVComboBox::SetBackColor(COLORREF colour) {
  background_ = colour;
  update();
}

void CQVComboBox::ShowBorder(bool on) {
  border_ = on;
  update();
}

void CQVComboBox::InsertItem(int index, const QString& text) {
  if (index < 0 || index > Count()) return;
  list_.items_.insert(index, text);
  // An item put at or before the selected one pushes it down by one. With no selection, -1 is
  // below every valid index and stays.
  if (list_.selected_ >= index) ++list_.selected_;
}

void CQVComboBox::RemoveAllItems() {
  list_.items_.clear();
  // A kept index would select an unrelated item once the list is filled again.
  list_.selected_ = -1;
  update();
}

// Selecting from code is silent: unlike Choose, it neither notifies the parent nor sets the window
// text.
int CQVComboBox::SelectItem(int index) {
  if (index < -1 || index >= Count())
    index = -1;
  else
    list_.selected_ = index;
  update();
  return index;
}

// The row height is taken from the box's height on the first call and kept, so resizing the box
// later does not change the rows. With a height of 24, five items make a list of 120, ten are cut
// from 240 to kMaxListHeight (200) and scroll, and an empty list is still one row high.
void CQVComboBox::ShowList(bool open) {
  int boxHeight = height();
  if (list_.itemHeight_ == 0) list_.itemHeight_ = boxHeight;
  int items = Count() * list_.itemHeight_;
  int listHeight = items == 0 ? list_.itemHeight_ : std::min(items, kMaxListHeight);
  // One pixel below the box, as wide as the box.
  QPoint below = mapToGlobal(QPoint(0, boxHeight + 1));
  list_.setGeometry(QRect(below, QSize(width(), listHeight)));
  if (!open) {
    list_.hide();
    update();
    return;
  }
  // Items may have changed while the list kept its size, and then no resize event brings the range
  // up to date.
  list_.UpdateScrollRange();
  list_.show();
  list_.raise();
}

// The selection is stored before the parent is told, so its handler reads the new index. The
// window text follows only afterwards, from selected_ read again, because the handler may have
// changed or cleared the selection.
void CQVComboBox::Choose(int index) {
  if (index != list_.selected_) {
    list_.selected_ = index;
    NotifyParent(WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), CBN_SELCHANGE));
  }
  if (list_.selected_ != -1) SetWindowText(GetItemText(list_.selected_));
  ShowList(false);
}

void CQVComboBox::SetState(int state) {
  if (state == state_) return;
  state_ = state;
  update();
}

void CQVComboBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QRect box = rect();
  if (border_) {
    painter.setPen(ToQColor(kBorder));
    painter.drawRect(box.adjusted(0, 0, -1, -1));
  }
  painter.fillRect(box.adjusted(1, 1, -1, -1), ToQColor(background_));
  int w = width(), h = height();
  // The state number is also the frame number; a state without a frame of its own gets no arrow.
  if (arrows_.GetImageCount() > state_) arrows_.Draw(painter, state_, QPoint(w - kArrowSize - 1, (h - kArrowSize) / 2));
  painter.setFont(font_);
  painter.setPen(ToQColor(state_ == kNormal ? kText : kActiveText));
  // The right end leaves room for the arrow, growing with the box's height: a box of 200 by 24 has
  // its text in columns 10 to 160.
  DrawElided(painter, QRect(QPoint(10, 0), QPoint(w - 15 - h - 1, h - 1)), GetItemText(list_.selected_));
}

void CQVComboBox::mouseMoveEvent(QMouseEvent* event) {
  Window::mouseMoveEvent(event);
  SetState(list_.isVisible() ? kNormal : kHover);
}

void CQVComboBox::mousePressEvent(QMouseEvent* event) {
  Window::mousePressEvent(event);
  if (event->button() != Qt::LeftButton) return;
  setFocus(Qt::MouseFocusReason);
  bool open = !list_.isVisible();
  SetState(open ? kOpen : kNormal);
  ShowList(open);
}

void CQVComboBox::leaveEvent(QEvent* event) {
  Window::leaveEvent(event);
  SetState(kNormal);
}
