// The local video source: a camera (or the synthetic "Test pattern" camera) captured into I420 frames
// of the profile's size and rate. Frames arrive on a GStreamer streaming thread, in a buffer the
// receiver may change (the capture observer's filter).
#pragma once

#include <gst/gst.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "live/gst/watched_pipeline.h"
#include "quelvo/media.h"

namespace quelvo::live {

class LocalVideo {
 public:
  // captureTimeUs: when the source made the frame, on the steady clock in microseconds.
  using FrameHandler = std::function<void(media::IVideoFrameObserver::VideoFrame& frame, std::int64_t captureTimeUs)>;
  using ErrorHandler = std::function<void(const std::string& why)>;

  LocalVideo() = default;
  ~LocalVideo() { stop(); }
  LocalVideo(const LocalVideo&) = delete;
  LocalVideo& operator=(const LocalVideo&) = delete;

  // Starts capturing from source (taken over; floating references are sunk) at width x height, fps.
  // Errors of the pipeline are reported on the control context's thread.
  bool start(GstElement* source, int width, int height, int fps, GMainContext* control, FrameHandler onFrame,
             ErrorHandler onError);
  // Stops and waits until no frame is being handed over any more.
  void stop() { pipeline_.stop(); }
  bool running() const { return pipeline_.running(); }

 private:
  static GstFlowReturn OnSample(GstElement* sink, gpointer self);

  WatchedPipeline pipeline_;
  FrameHandler onFrame_;
  ErrorHandler onError_;
  std::vector<std::uint8_t> frame_;  // streaming thread only
};

}  // namespace quelvo::live
