// ViewSink: receives the frames an engine renders to one view, on the engine's threads. Each frame is
// converted there for the view's current size, only the newest is kept, and one repaint request at a
// time is posted to the view, which draws the newest on its own thread.
#pragma once

#include <QSize>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "controls/frame_converter.h"
#include "platform/win_types.h"
#include "quelvo/video_sink.h"

class ViewSink final : public quelvo::media::IVideoSink {
 public:
  using Converter = std::function<bool(const quelvo::media::I420Frame&, int renderMode, QSize viewSize,
                                       std::vector<std::uint8_t>& scratch, ConvertedFrame& out)>;

  explicit ViewSink(platform::HWND view, Converter convert = ConvertFrame);

  void SetViewSize(QSize size);
  void onFrame(const quelvo::media::I420Frame& frame, int renderMode) override;

  // The view has taken the repaint request: the next frame asks for another one.
  void Delivered();
  ConvertedFrame Newest();
  // Forgets the newest frame, and every frame whose conversion began before this call.
  void Clear();

 private:
  platform::HWND view_;
  Converter convert_;
  std::atomic<int> width_{0}, height_{0};
  std::mutex convertMutex_;
  std::vector<std::uint8_t> scratch_;
  std::mutex frameMutex_;
  ConvertedFrame newest_;
  // Counts the clears: a frame converted across one belongs to what was cleared.
  std::uint64_t clears_ = 0;
  bool posted_ = false;
};
