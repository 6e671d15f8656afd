#include "controls/render_window.h"

#include <QPainter>
#include <QResizeEvent>
#include <atomic>
#include <mutex>

#include "controls/frame_converter.h"
#include "quelvo/video_sink.h"

// Receives frames on engine threads: converts each for the view's size and keeps the newest.
class ViewSink final : public quelvo::media::IVideoSink {
 public:
  explicit ViewSink(platform::HWND view) : view_(view) {}

  void SetViewSize(QSize size) {
    width_.store(size.width());
    height_.store(size.height());
  }

  void onFrame(const quelvo::media::I420Frame& frame, int renderMode) override {
    ConvertedFrame converted;
    {
      std::lock_guard lock(convertMutex_);
      if (!ConvertFrame(frame, renderMode, QSize(width_.load(), height_.load()), scratch_, converted)) return;
    }
    bool post;
    {
      std::lock_guard lock(frameMutex_);
      newest_ = std::move(converted);
      post = !posted_;
      posted_ = true;
    }
    // One repaint request at a time: frames that arrive meanwhile only replace the newest.
    if (post) platform::PostMessage(view_, QVMSG_VIDEO_FRAME_READY, 0, 0);
  }

  // The window has taken the repaint request: the next frame asks for another one.
  void Delivered() {
    std::lock_guard lock(frameMutex_);
    posted_ = false;
  }

  ConvertedFrame Newest() {
    std::lock_guard lock(frameMutex_);
    return newest_;
  }

  void Clear() {
    std::lock_guard lock(frameMutex_);
    newest_ = {};
  }

 private:
  platform::HWND view_;
  std::atomic<int> width_{0}, height_{0};
  std::mutex convertMutex_;
  std::vector<std::uint8_t> scratch_;
  std::mutex frameMutex_;
  ConvertedFrame newest_;
  bool posted_ = false;
};

CQVRenderWindow::CQVRenderWindow() = default;

CQVRenderWindow::~CQVRenderWindow() { DestroyWindow(); }

void CQVRenderWindow::OnCreate() {
  sink_ = std::make_shared<ViewSink>(GetSafeHwnd());
  sink_->SetViewSize(size());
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
  if (sink_) sink_->Delivered();
  update();
  return 0;
}

void CQVRenderWindow::resizeEvent(QResizeEvent* event) {
  Window::resizeEvent(event);
  if (sink_) sink_->SetViewSize(event->size());
}

void CQVRenderWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (!PaintVideo(painter)) painter.fillRect(rect(), Qt::black);
}

bool CQVRenderWindow::PaintVideo(QPainter& painter) {
  if (!sink_) return false;
  ConvertedFrame frame = sink_->Newest();
  if (frame.image.isNull()) return false;
  QRegion bars = QRegion(rect()).subtracted(frame.target);
  for (const QRect& bar : bars) painter.fillRect(bar, Qt::black);
  // A frame converted for the previous size is stretched once; the next one comes at the new size.
  painter.drawImage(frame.target.size() == frame.image.size() ? frame.target : QRect(rect()), frame.image);
  return true;
}
