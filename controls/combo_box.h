// CQVComboBox and CQVComboBoxList: the device dialog's drop-down, drawn by the program. The closed box
// shows the selected text and an arrow picture; a click opens the list one pixel below it, which
// colours the row under the pointer, scrolls by wheel and scroll bar, and closes on any click: on a
// row it selects that row (telling the box's parent with CBN_SELCHANGE when the selection changed),
// anywhere else it changes nothing.
#pragma once

#include <QFont>
#include <QScrollBar>
#include <QStringList>

#include "platform/picture.h"
#include "platform/window.h"

class CQVComboBox;

class CQVComboBoxList : public platform::Window {
 public:
  static constexpr platform::COLORREF kBackground = platform::RGB(245, 245, 245);
  static constexpr platform::COLORREF kBorder = platform::RGB(200, 200, 200);
  static constexpr platform::COLORREF kText = platform::RGB(0, 0, 0);
  static constexpr platform::COLORREF kHoverText = platform::RGB(0, 158, 235);

  explicit CQVComboBoxList(CQVComboBox& owner);

  // A pop-up of its own, hidden; its rectangles are in screen coordinates.
  bool Create(platform::UINT controlId);
  QString GetItemText(int index) const;
  int Count() const { return static_cast<int>(items_.size()); }
  int HoverRow() const { return hoverRow_; }
  int ItemHeight() const { return itemHeight_; }
  QScrollBar& ScrollBar() { return scrollBar_; }
  // The list without its scroll bar, in the list's coordinates.
  QRect ItemArea() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  friend class CQVComboBox;
  int FirstItem() const;
  // The row at a point of the list, -1 outside the rows that hold items.
  int RowAt(QPoint point) const;
  void SetHoverRow(int row);
  void UpdateScrollRange();

  CQVComboBox& owner_;
  QScrollBar scrollBar_;
  QFont font_;
  QStringList items_;
  int selected_ = -1;
  int hoverRow_ = -1;
  int itemHeight_ = 0;
};

class CQVComboBox : public platform::Window {
 public:
  enum State { kNormal = 0, kHover = 1, kOpen = 2 };
  static constexpr platform::UINT CBN_SELCHANGE = 1;
  static constexpr platform::COLORREF kBorder = platform::RGB(200, 200, 200);
  static constexpr platform::COLORREF kText = platform::RGB(0, 0, 0);
  static constexpr platform::COLORREF kActiveText = platform::RGB(0, 158, 235);
  static constexpr int kMaxListHeight = 200;

  CQVComboBox();

  // Creates the box as a child of parent, and its hidden list (control id + 1).
  bool Create(platform::Window* parent, const platform::Rect& rect, platform::UINT controlId);
  bool LoadArrowImages();
  void SetTextFont(const QFont& font);
  const QFont& TextFont() const { return font_; }
  void SetBackColor(platform::COLORREF colour);
  // Outlines the box with a one-pixel border.
  void ShowBorder(bool on);
  // Inserts at 0 to Count(); the selected item stays selected.
  void InsertItem(int index, const QString& text);
  void RemoveAllItems();
  // -1 clears the selection; an index out of range changes nothing and answers -1.
  int SelectItem(int index);
  int GetSelection() const { return list_.selected_; }
  int Count() const { return list_.Count(); }
  QString GetItemText(int index) const { return list_.GetItemText(index); }
  void ShowList(bool open);

  int GetState() const { return state_; }
  CQVComboBoxList& List() { return list_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  friend class CQVComboBoxList;
  void SetState(int state);
  // A click in the list chose the item at index.
  void Choose(int index);

  platform::ImageList arrows_;
  platform::COLORREF background_ = platform::RGB(245, 245, 245);
  bool border_ = false;
  int state_ = kNormal;
  QFont font_;
  CQVComboBoxList list_;
};
