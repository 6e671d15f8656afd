#include "screen_capture_dlg.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include "platform/message_numbers.h"

using namespace platform;

namespace {

const char kHint[] = "double click to share this window or ESC to abort";
constexpr int kHintOffset = 10;

QColor ToColour(COLORREF colour) { return QColor(GetRValue(colour), GetGValue(colour), GetBValue(colour)); }

}  // namespace

CQVScreenCaptureDlg::CQVScreenCaptureDlg() {
  setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  setMouseTracking(true);
}

void CQVScreenCaptureDlg::Open() {
  display_ = std::make_unique<X11Windows>();
  windows_ = display_->List();
  hovered_ = 0;
  // A menu or dialog closed just now must not be in the picture: let the server take it away and
  // this program repaint what it uncovered.
  QCoreApplication::sendPostedEvents();
  display_->Sync();
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  snapshot_ = GrabScreen();
  QScreen* screen = QGuiApplication::primaryScreen();
  setGeometry(screen ? screen->geometry() : QRect(QPoint(0, 0), snapshot_.size()));
  show();
  raise();
  activateWindow();
  // Escape must reach the picker even where no window manager gives it the focus.
  grabKeyboard();
  HitTest(QCursor::pos());
}

void CQVScreenCaptureDlg::hideEvent(QHideEvent* event) {
  releaseKeyboard();
  display_.reset();
  Dialog::hideEvent(event);
}

std::optional<QRect> CQVScreenCaptureDlg::HoveredRect() {
  if (!hovered_ || !display_) return std::nullopt;
  std::optional<Rect> rect = display_->WindowRects({hovered_}).front();
  if (!rect) return std::nullopt;
  // The X server counts device pixels, this window logical ones: they differ at a scale factor.
  double scale = devicePixelRatioF();
  QRectF logical(rect->left / scale, rect->top / scale, rect->Width() / scale, rect->Height() / scale);
  return QRect(mapFromGlobal(logical.topLeft().toPoint()), logical.size().toSize());
}

void CQVScreenCaptureDlg::HitTest(QPoint screenPoint) {
  if (!display_) return;
  screenPoint = (QPointF(screenPoint) * devicePixelRatioF()).toPoint();  // in the X server's pixels
  // The first listed window (the topmost at opening) whose rectangle holds the point.
  HWND hit = 0;
  std::vector<std::optional<Rect>> rects = display_->WindowRects(windows_);
  for (std::size_t i = 0; i < windows_.size() && !hit; ++i) {
    const std::optional<Rect>& r = rects[i];
    if (r && screenPoint.x() >= r->left && screenPoint.x() < r->right && screenPoint.y() >= r->top &&
        screenPoint.y() < r->bottom)
      hit = windows_[i];
  }
  // The whole screen is repainted only when the lit window changes.
  if (hit == hovered_) return;
  hovered_ = hit;
  Invalidate();
}

void CQVScreenCaptureDlg::mouseMoveEvent(QMouseEvent* event) {
  HitTest(event->globalPosition().toPoint());
  Dialog::mouseMoveEvent(event);
}

void CQVScreenCaptureDlg::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::RightButton) {
    EndDialog(IDOK);
    return;
  }
  Dialog::mousePressEvent(event);
}

void CQVScreenCaptureDlg::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // The owner acts before the picker hides.
  if (Window* owner = GetParentWindow()) SendMessage(owner->GetSafeHwnd(), QVMSG_WINDOW_PICKED, hovered_, 0);
  EndDialog(IDOK);
}

void CQVScreenCaptureDlg::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::black);
  painter.drawImage(0, 0, snapshot_);
  painter.fillRect(rect(), QColor(0, 0, 0, kDimAlpha));
  std::optional<QRect> lit = HoveredRect();
  if (!lit) return;
  // The snapshot has the screen's device pixels: the lit part is taken at the scale.
  double scale = snapshot_.devicePixelRatio();
  painter.drawImage(QRectF(*lit), snapshot_,
                    QRectF(lit->x() * scale, lit->y() * scale, lit->width() * scale, lit->height() * scale));
  painter.setPen(QPen(ToColour(kOutline), kOutlineWidth));
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(*lit);
  QString hint = QString::fromLatin1(kHint);
  QRect hintRect(lit->topLeft() + QPoint(kHintOffset, kHintOffset),
                 painter.fontMetrics().size(Qt::TextSingleLine, hint));
  painter.fillRect(hintRect, ToColour(kOutline));
  painter.setPen(Qt::white);
  painter.drawText(hintRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip, hint);
}
