// Views: where an engine hands the frames of a canvas (VideoCanvas::view).
//
// A window that shows video registers a sink under its view handle. The engine looks the sink up for
// every frame and calls it on its own thread. Once unregisterVideoSink returns, the sink is never
// called again, so a window may unregister in its destructor and then die.
#pragma once

#include <cstdint>
#include <memory>

#include "quelvo/rtc_base.h"

namespace quelvo::media {

// One I420 frame, valid only during the call.
struct I420Frame {
  int width;
  int height;
  const std::uint8_t* y;
  const std::uint8_t* u;
  const std::uint8_t* v;
  int yStride;
  int uStride;
  int vStride;
  std::int64_t captureTimeUs;  // steady clock, microseconds; for latency measurements
};

class IVideoSink {
 public:
  virtual ~IVideoSink() = default;
  // Called on an engine thread; must not block for long. renderMode is a RENDER_MODE_TYPE.
  virtual void onFrame(const I420Frame& frame, int renderMode) = 0;
};

void registerVideoSink(rtc::view_t view, std::shared_ptr<IVideoSink> sink);
void unregisterVideoSink(rtc::view_t view);
// Hands the frame to the view's sink; false when no sink is registered for it.
bool deliverVideoFrame(rtc::view_t view, const I420Frame& frame, int renderMode);

}  // namespace quelvo::media
