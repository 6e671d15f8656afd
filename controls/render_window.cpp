/*
 * Ties a window's lifetime to a ViewSink registered under its handle. The sink converts frames for
 * the size reported here and posts a message; WindowProc acknowledges it and schedules a paint,
 * which fetches the newest frame. The sink exists only between OnCreate and OnDestroy, so the
 * other methods check for it.
 */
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
  // The converter's target starts at 0,0, so it is moved to where the client area begins.
  const QRect target = frame.target.translated(client.topLeft());
  QRegion bars = QRegion(client).subtracted(target);
  for (const QRect& bar : bars) painter.fillRect(bar, Qt::black);
  // A frame converted for the previous size is stretched once; the next one comes at the new size.
  painter.drawImage(target.size() == frame.image.size() ? target : client, frame.image);
  return true;
}
