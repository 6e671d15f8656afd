// CQVScreenCaptureDlg: the window picker. It covers the screen with a dimmed still image of it, lights
// up the window under the pointer with a blue outline and a hint, and on a double click tells its
// owner, the call window, which window to share (QVMSG_WINDOW_PICKED with the X window id, 0 for
// none). A right click or Escape closes it without a word.
#pragma once

#include <QImage>
#include <memory>
#include <optional>
#include <vector>

#include "platform/dialog.h"
#include "platform/x11_windows.h"

class CQVScreenCaptureDlg : public platform::Dialog {
 public:
  static constexpr platform::COLORREF kOutline = platform::RGB(0, 160, 233);
  static constexpr int kOutlineWidth = 4;
  static constexpr int kDimAlpha = 128;

  CQVScreenCaptureDlg();

  // Lists the windows and takes the snapshot while still hidden (so the picker never lists or shows
  // itself), then covers the screen.
  void Open();

  const std::vector<platform::HWND>& WindowList() const { return windows_; }
  platform::HWND HoveredWindow() const { return hovered_; }
  // The picker is all client area: no edge sizes it, no press drags it.
  int OnNcHitTest(QPoint) override { return platform::HTCLIENT; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  // Window rectangles are read afresh each time: windows may move while the picker is open.
  std::optional<QRect> HoveredRect();
  void HitTest(QPoint screenPoint);

  std::unique_ptr<platform::X11Windows> display_;  // while open
  std::vector<platform::HWND> windows_;
  QImage snapshot_;
  platform::HWND hovered_ = 0;
};
