#include "controls/render_window.h"

#include <QPainter>
#include <QResizeEvent>

#include "controls/view_sink.h"
#include "quelvo/video_sink.h"

CQVRenderWindow::CQVRenderWindow() = default;

// Done here because a virtual call from the base destructor could no longer reach this class's
// OnDestroy.
CQVRenderWindow::~CQVRenderWindow() { DestroyWindow(); }

void CQVRenderWindow::OnCreate() {
  sink_ = std::make_shared<ViewSink>(GetSafeHwnd());
  // The size is set before registration; a frame converted for the initial 0x0 size would be
  // refused.
  sink_->SetViewSize(ClientArea().size());
  quelvo::media::registerVideoSink(GetSafeHwnd(), sink_);
}

void CQVRenderWindow::OnDestroy() {
  quelvo::media::unregisterVideoSink(GetSafeHwnd());
  sink_.reset();
}

void CQVRenderWindow::ClearVideo() {
  if (sink_) sink_->Clear();
  update();
}

bool CQVRenderWindow::HasVideo() const { return sink_ && !sink_->Newest().image.isNull(); }

platform::LRESULT CQVRenderWindow::WindowProc(platform::UINT message, platform::WPARAM wParam,
                                              platform::LPARAM lParam) {
  if (message != QVMSG_VIDEO_FRAME_READY) return Window::WindowProc(message, wParam, lParam);
  // Until this acknowledgement the sink posts no further request, so skipping it would stop
  // repaints for new frames.
  if (sink_) sink_->Delivered();
  update();
  return 0;
}

void CQVRenderWindow::resizeEvent(QResizeEvent* event) {
  Window::resizeEvent(event);
  if (sink_) sink_->SetViewSize(ClientArea().size());
}

void CQVRenderWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (!PaintVideo(painter)) painter.fillRect(rect(), Qt::black);
}

bool CQVRenderWindow::PaintVideo(QPainter& painter) {
  if (!sink_) return false;
  ConvertedFrame frame = sink_->Newest();
  if (frame.image.isNull()) return false;
  const QRect client = ClientArea();
  QRect target = frame.target;
  // A frame made for the view's size before a layout change takes the same part of the view as it
  // is now, stretched, until the next one comes at the new size: drawn at its old size it left the
  // rest black for a moment.
  if (frame.viewSize != client.size() && !frame.viewSize.isEmpty()) {
    double sx = static_cast<double>(client.width()) / frame.viewSize.width();
    double sy = static_cast<double>(client.height()) / frame.viewSize.height();
    target = QRectF(target.x() * sx, target.y() * sy, target.width() * sx, target.height() * sy).toRect();
  }
  target.translate(client.topLeft());
  QRegion bars = QRegion(client).subtracted(target);
  for (const QRect& bar : bars) painter.fillRect(bar, Qt::black);
  painter.drawImage(target, frame.image);
  return true;
}
