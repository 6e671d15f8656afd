// Windows with handles and numbered messages, on top of Qt widgets.
//
// A Window gets its handle when it is created (Create) and loses it when it is destroyed
// (DestroyWindow or its destructor). Messages can be posted to a handle from any thread: the post fails
// for a handle that is not (or no longer) a window. A posted message may carry a disposer that frees
// its payload: it runs once, after the window has handled the message or when the message is dropped
// undelivered (the window died first).
#pragma once

#include <QPoint>
#include <QWidget>

#include "win_types.h"

class QEvent;
class QMouseEvent;

namespace platform {

using MessageDisposer = void (*)(UINT message, WPARAM wParam);

class Window : public QWidget {
 public:
  Window();
  ~Window() override;
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Makes this a child window of parent (or a top-level window without one) and gives it a handle.
  bool Create(Window* parent, const Rect& rect, UINT controlId, bool visible);
  void DestroyWindow();

  HWND GetSafeHwnd() const { return handle_; }
  UINT GetDlgCtrlID() const { return controlId_; }
  Window* GetParentWindow() const;

  // Called when the window has just got its handle, and when it is about to lose it. A class that
  // overrides OnDestroy calls DestroyWindow in its own destructor, so that its override still runs.
  virtual void OnCreate() {}
  virtual void OnDestroy() {}
  // Handles one message; the default answers WM_COMMAND through OnCommand and everything else with 0.
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  // A command (WM_COMMAND with the id in the low word); true when handled.
  virtual bool OnCommand(UINT id);
  // Which part of the window a point (in client coordinates) is in; see mousePressEvent.
  virtual int OnNcHitTest(QPoint point);
  // A control's notification: sends message to the parent at once, with this window's handle as
  // lParam; nothing without a parent.
  void NotifyParent(UINT message, WPARAM wParam);

  // A one-pixel frame drawn around the client area, outside it: painting and child windows are in
  // client coordinates, so they sit one pixel in from the window's edge.
  void SetThinBorder(bool on);
  // The client area in the widget's own coordinates.
  QRect ClientArea() const { return contentsRect(); }

  void ShowWindow(bool show);
  bool IsWindowVisible() const { return isVisible(); }
  // rect is in the parent's client coordinates.
  void MoveWindow(const Rect& rect, bool repaint = true);
  // A new parent, keeping the position numbers and the visibility.
  void SetParent(Window* parent);
  Rect GetClientRect() const { return Rect{0, 0, ClientArea().width(), ClientArea().height()}; }
  Rect GetWindowRect() const;  // in screen coordinates
  // Qt always repaints the whole background, so there is no separate erase.
  void Invalidate();
  void UpdateWindow();
  void SetWindowText(const QString& text) { setWindowTitle(text); }
  QString GetWindowText() const { return windowTitle(); }

 protected:
  bool event(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QPoint ParentClientOrigin() const;
  // A top-level window's position as the window system has it, told to Qt where Qt has another: a
  // native window made before the window was placed can keep the position Qt read while a window
  // manager was still framing it, and then every child, popup and drag is off by the difference.
  void TakeRealPosition();

  HWND handle_ = 0;
  UINT controlId_ = 0;
  bool thinBorder_ = false;
  // Moving or sizing by the mouse where the window system does not do it for us.
  int dragArea_ = 0;
  QPoint dragStart_;
  QRect dragGeometry_;
  bool positionTaken_ = false;  // since it was last shown
};

// Resolves a handle; nullptr for one that is not a window. UI thread only.
Window* FromHandle(HWND hwnd);
bool IsWindow(HWND hwnd);
// Any thread. False when hwnd is not a window or no memory is left for the message; the caller then
// still owns the payload.
bool PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, MessageDisposer dispose = nullptr);
// UI thread only: handles the message at once and returns the answer (0 for no window).
LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace platform
