// CQVLinkCtrl: a text label that behaves like a link: blue text on white character cells, a hand
// cursor, another blue while the pointer is over it, and a click that reaches the parent as WM_COMMAND
// with the label's control id and the notification code STN_CLICKED (0).
#pragma once

#include <QString>

#include "platform/window.h"

class CQVLinkCtrl : public platform::Window {
 public:
  static constexpr platform::UINT STN_CLICKED = 0;
  static constexpr platform::COLORREF kText = platform::RGB(0, 158, 235);
  static constexpr platform::COLORREF kHoverText = platform::RGB(0, 160, 233);
  static constexpr platform::COLORREF kBackground = platform::RGB(255, 255, 255);

  CQVLinkCtrl();
  bool IsHovering() const { return hovering_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void SetHovering(bool hovering);

  bool hovering_ = false;
  bool pressed_ = false;
};
