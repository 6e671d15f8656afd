#include "window.h"

#include <xcb/xcb.h>

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>
#include <cstdlib>
#include <mutex>
#include <new>
#include <unordered_map>

namespace platform {
namespace {

const QEvent::Type kMessageEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

class MessageEvent final : public QEvent {
 public:
  MessageEvent(UINT message, WPARAM wParam, LPARAM lParam, MessageDisposer dispose)
      : QEvent(kMessageEvent), message_(message), wParam_(wParam), lParam_(lParam), dispose_(dispose) {}
  // Delivered or dropped, the payload is freed exactly once: here.
  ~MessageEvent() override {
    if (dispose_) dispose_(message_, wParam_);
  }
  UINT message() const { return message_; }
  WPARAM wParam() const { return wParam_; }
  LPARAM lParam() const { return lParam_; }

 private:
  UINT message_;
  WPARAM wParam_;
  LPARAM lParam_;
  MessageDisposer dispose_;
};

// Handles are never reused in a process, so a stale handle can only miss, never hit another window.
std::mutex tableMutex;
std::unordered_map<HWND, Window*> table;
HWND nextHandle = 0x10000;

HWND registerWindow(Window* window) {
  std::lock_guard lock(tableMutex);
  HWND handle = nextHandle;
  // The first windows get 0x10000, 0x10004 and 0x10008; 0 stays free to mean no window.
  nextHandle += 4;
  table[handle] = window;
  return handle;
}

void unregisterWindow(HWND handle) {
  std::lock_guard lock(tableMutex);
  table.erase(handle);
}

// Top and bottom are tested first, so that corners win over plain sides. In a 100 by 50 window the
// point (98, 2) is both right (98 >= 96) and top (2 < 4), which gives HTTOPRIGHT.
int edgeArea(QPoint p, QSize size) {
  constexpr int kBorder = 4;
  bool left = p.x() < kBorder, right = p.x() >= size.width() - kBorder;
  bool top = p.y() < kBorder, bottom = p.y() >= size.height() - kBorder;
  if (top) return left ? HTTOPLEFT : right ? HTTOPRIGHT : HTTOP;
  if (bottom) return left ? HTBOTTOMLEFT : right ? HTBOTTOMRIGHT : HTBOTTOM;
  if (left) return HTLEFT;
  if (right) return HTRIGHT;
  return HTCLIENT;
}

Qt::Edges edgesOf(int area) {
  switch (area) {
    case HTLEFT: return Qt::LeftEdge;
    case HTRIGHT: return Qt::RightEdge;
    case HTTOP: return Qt::TopEdge;
    case HTBOTTOM: return Qt::BottomEdge;
    case HTTOPLEFT: return Qt::TopEdge | Qt::LeftEdge;
    case HTTOPRIGHT: return Qt::TopEdge | Qt::RightEdge;
    case HTBOTTOMLEFT: return Qt::BottomEdge | Qt::LeftEdge;
    case HTBOTTOMRIGHT: return Qt::BottomEdge | Qt::RightEdge;
    default: return {};
  }
}

}  // namespace

Window::Window() = default;

Window::~Window() {
  // Child windows are members of their owners, not Qt's to delete: they lose their windows here and
  // are destroyed by their owners.
  const QObjectList children = QObject::children();
  // The loop runs over a copy of the list, because setParent(nullptr) takes the child out of the
  // live one.
  for (QObject* child : children) {
    if (auto* window = dynamic_cast<Window*>(child)) {
      window->DestroyWindow();
      window->QWidget::setParent(nullptr);
    }
  }
  // The derived part of the object is already gone, so only the base OnDestroy can run from here.
  // If a derived destructor has called DestroyWindow, this does nothing.
  DestroyWindow();
}

bool Window::Create(Window* parent, const Rect& rect, UINT controlId, bool visible) {
  // A window that still has its handle cannot be created again; after DestroyWindow it can.
  if (handle_) return false;
  // A child gets plain widget flags, which drops any top-level ones; without a parent the flags
  // already set are kept.
  QWidget::setParent(parent, parent ? Qt::Widget : windowFlags());
  controlId_ = controlId;
  setGeometry(rect.left, rect.top, rect.Width(), rect.Height());
  handle_ = registerWindow(this);
  // The handle is registered before OnCreate, so an override can already use it, and the window is
  // shown only once OnCreate is done.
  OnCreate();
  setVisible(visible);
  return true;
}

void Window::DestroyWindow() {
  if (!handle_) return;
  // OnDestroy runs while the handle still resolves. Unregistering comes before the queue is
  // emptied: from then on no post can succeed, so no message can slip in behind
  // removePostedEvents.
  OnDestroy();
  unregisterWindow(handle_);
  handle_ = 0;
  hide();
  // Messages still queued for this window are dropped now; their disposers free the payloads.
  QCoreApplication::removePostedEvents(this, kMessageEvent);
}

Window* Window::GetParentWindow() const { return dynamic_cast<Window*>(parentWidget()); }

LRESULT Window::WindowProc(UINT message, WPARAM wParam, LPARAM) {
  // The answer is 0 for a command that was handled and 1 for one that was not.
  if (message == WM_COMMAND) return OnCommand(LOWORD(wParam)) ? 0 : 1;
  return 0;
}

bool Window::OnCommand(UINT) { return false; }

void Window::NotifyParent(UINT message, WPARAM wParam) {
  if (Window* parent = GetParentWindow())
    SendMessage(parent->GetSafeHwnd(), message, wParam, static_cast<LPARAM>(handle_));
}

int Window::OnNcHitTest(QPoint point) {
  // A top-level window has a sizing border; everything else is client area.
  return isWindow() ? edgeArea(point, size()) : HTCLIENT;
}

void Window::SetThinBorder(bool on) {
  thinBorder_ = on;
  int margin = on ? 1 : 0;
  setContentsMargins(margin, margin, margin, margin);
  update();
}

void Window::ShowWindow(bool show) { setVisible(show); }

QPoint Window::ParentClientOrigin() const {
  // A top-level window with an owner is placed in screen coordinates.
  return parentWidget() && !isWindow() ? parentWidget()->contentsRect().topLeft() : QPoint(0, 0);
}

void Window::MoveWindow(const Rect& rect, bool repaint) {
  QPoint origin = ParentClientOrigin();
  // In a parent with a thin border the origin is (1, 1), so a rect at (10, 20) lands at widget
  // position (11, 21).
  setGeometry(origin.x() + rect.left, origin.y() + rect.top, rect.Width(), rect.Height());
  if (repaint) update();
}

void Window::SetParent(Window* parent) {
  // Qt hides a widget when its parent changes, so the visibility is read first and restored last.
  // isHidden is the window's own setting: a shown window inside a hidden parent still counts as
  // visible.
  bool visible = !isHidden();
  QPoint position = pos() - ParentClientOrigin();
  QWidget::setParent(parent);
  // The old origin was subtracted and the new one is added: going from a bordered parent to a
  // plain one, widget position (11, 21) becomes (10, 20).
  move(position + ParentClientOrigin());
  setVisible(visible);
}

Rect Window::GetWindowRect() const {
  QPoint origin = mapToGlobal(QPoint(0, 0));
  return Rect{origin.x(), origin.y(), origin.x() + width(), origin.y() + height()};
}

void Window::Invalidate() { update(); }

void Window::UpdateWindow() { repaint(); }

void Window::TakeRealPosition() {
  QWindow* native = window()->windowHandle();
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (!native || !x11 || !x11->connection()) return;
  xcb_connection_t* connection = x11->connection();
  xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
  xcb_translate_coordinates_reply_t* origin = xcb_translate_coordinates_reply(
      connection, xcb_translate_coordinates(connection, static_cast<xcb_window_t>(window()->winId()), root, 0, 0),
      nullptr);
  if (!origin) return;
  // The window system counts device pixels.
  QPoint real =
      QPointF(origin->dst_x / native->devicePixelRatio(), origin->dst_y / native->devicePixelRatio()).toPoint();
  std::free(origin);
  // Asked to be where it is, the window manager answers with where that is, and Qt takes it.
  if (native->position() != real) native->setPosition(real);
}

bool Window::event(QEvent* event) {
  if (isWindow() && event->type() == QEvent::Show) positionTaken_ = false;
  // The first paint comes once the window is on the screen: by then any manager has framed and placed it.
  if (isWindow() && event->type() == QEvent::Paint && !positionTaken_ && isVisible()) {
    positionTaken_ = true;
    TakeRealPosition();
  }
  if (event->type() == QEvent::Paint && thinBorder_) {
    bool handled = QWidget::event(event);
    QPainter painter(this);
    painter.setPen(Qt::black);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    return handled;
  }
  if (event->type() != kMessageEvent) return QWidget::event(event);
  auto* message = static_cast<MessageEvent*>(event);
  if (handle_) WindowProc(message->message(), message->wParam(), message->lParam());
  return true;
}

void Window::mousePressEvent(QMouseEvent* event) {
  dragArea_ = 0;
  if (event->button() == Qt::LeftButton) {
    int area = OnNcHitTest(event->position().toPoint());
    if (area != HTCLIENT) {
      TakeRealPosition();
      QWindow* native = window()->windowHandle();
      bool systemDone =
          native && (area == HTCAPTION ? native->startSystemMove() : native->startSystemResize(edgesOf(area)));
      if (!systemDone) {
        dragArea_ = area;
        dragStart_ = event->globalPosition().toPoint();
        dragGeometry_ = window()->geometry();
      }
    }
  }
  // A window's mouse input is its own: it never falls through to the parent.
  event->accept();
}

void Window::mouseMoveEvent(QMouseEvent* event) {
  event->accept();
  if (!dragArea_ || !(event->buttons() & Qt::LeftButton)) return;
  // The offset is measured from the press and applied to the geometry at the press, so missed or
  // merged move events do not add up to an error.
  QPoint delta = event->globalPosition().toPoint() - dragStart_;
  QRect g = dragGeometry_;
  if (dragArea_ == HTCAPTION) {
    g.translate(delta);
  } else {
    Qt::Edges edges = edgesOf(dragArea_);
    // Only the dragged edge moves: pulling the left edge from x 100 to 130 makes the window 30
    // pixels narrower and leaves the right edge in place.
    if (edges & Qt::LeftEdge) g.setLeft(g.left() + delta.x());
    if (edges & Qt::RightEdge) g.setRight(g.right() + delta.x());
    if (edges & Qt::TopEdge) g.setTop(g.top() + delta.y());
    if (edges & Qt::BottomEdge) g.setBottom(g.bottom() + delta.y());
  }
  window()->setGeometry(g);
}

void Window::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  if (event->button() == Qt::LeftButton) dragArea_ = 0;
}

Window* FromHandle(HWND hwnd) {
  std::lock_guard lock(tableMutex);
  auto it = table.find(hwnd);
  return it == table.end() ? nullptr : it->second;
}

bool IsWindow(HWND hwnd) { return FromHandle(hwnd) != nullptr; }

bool PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, MessageDisposer dispose) {
  // The lock keeps the window from being unregistered (and so destroyed) while the event is queued.
  std::lock_guard lock(tableMutex);
  // The lookup is repeated here because FromHandle takes the same mutex, which is not recursive
  // and must stay held until the event is queued.
  auto it = table.find(hwnd);
  if (it == table.end()) return false;
  // Called from engine threads: without memory for the event the post fails, it does not throw.
  auto* event = new (std::nothrow) MessageEvent(message, wParam, lParam, dispose);
  if (!event) return false;
  QCoreApplication::postEvent(it->second, event);
  return true;
}

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Window* window = FromHandle(hwnd);
  // WindowProc runs outside the table lock, so a handler may itself create windows or send and
  // post messages.
  return window ? window->WindowProc(message, wParam, lParam) : 0;
}

}  // namespace platform
