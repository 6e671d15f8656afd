#include "controls/view_sink.h"

#include "platform/message_numbers.h"
#include "platform/window.h"
#include "quelvo/no_throw.h"

ViewSink::ViewSink(platform::HWND view, Converter convert) : view_(view), convert_(std::move(convert)) {}

void ViewSink::SetViewSize(QSize size) {
  width_.store(size.width());
  height_.store(size.height());
}

void ViewSink::onFrame(const quelvo::media::I420Frame& frame, int renderMode) {
  // Called on the engine's thread: a frame that cannot be converted (no memory) is skipped there.
  quelvo::util::NoThrow("a frame for a view", [&] {
    std::uint64_t clearsBefore;
    {
      std::lock_guard lock(frameMutex_);
      clearsBefore = clears_;
    }
    ConvertedFrame converted;
    {
      std::lock_guard lock(convertMutex_);
      if (!convert_(frame, renderMode, QSize(width_.load(), height_.load()), scratch_, converted)) return;
    }
    bool post;
    {
      std::lock_guard lock(frameMutex_);
      // A frame that was still being converted when the view was cleared is from before the clear.
      if (clears_ != clearsBefore) return;
      newest_ = std::move(converted);
      post = !posted_;
      posted_ = true;
    }
    // One repaint request at a time: frames that arrive meanwhile only replace the newest.
    if (post && !platform::PostMessage(view_, QVMSG_VIDEO_FRAME_READY, 0, 0)) Delivered();
  });
}

void ViewSink::Delivered() {
  std::lock_guard lock(frameMutex_);
  posted_ = false;
}

ConvertedFrame ViewSink::Newest() {
  std::lock_guard lock(frameMutex_);
  return newest_;
}

void ViewSink::Clear() {
  std::lock_guard lock(frameMutex_);
  newest_ = {};
  ++clears_;
}
