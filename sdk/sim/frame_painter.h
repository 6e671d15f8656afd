// Generated pictures of the simulated engine: each remote user's own picture and the local test pattern.
#pragma once

#include <cstdint>
#include <vector>

#include "quelvo/media.h"
#include "quelvo/rtc_base.h"
#include "quelvo/video_sink.h"

namespace quelvo::sim {

// An I420 picture in one block, strides equal to the plane widths.
class I420Buffer {
 public:
  I420Buffer(int width, int height);
  int width() const { return width_; }
  int height() const { return height_; }
  std::uint8_t* y() { return data_.data(); }
  std::uint8_t* u() { return data_.data() + width_ * height_; }
  std::uint8_t* v() { return u() + (width_ / 2) * (height_ / 2); }
  media::I420Frame frame(std::int64_t captureTimeUs);
  // The same memory, writable, in the observers' form.
  media::IVideoFrameObserver::VideoFrame observerFrame(std::int64_t renderTimeMs);

 private:
  int width_;
  int height_;
  std::vector<std::uint8_t> data_;
};

// A flat picture in a colour of the user's own, the uid in large digits, and a bar moving with time.
void paintUserPicture(I420Buffer& picture, rtc::uid_t uid, unsigned frameIndex);
// Colour bars with a white square that moves with every frame.
void paintTestPattern(I420Buffer& picture, unsigned frameIndex);
// A blue "desktop" with a few window-like rectangles, used while the screen is shared.
void paintDesktopPattern(I420Buffer& picture, unsigned frameIndex);

}  // namespace quelvo::sim
