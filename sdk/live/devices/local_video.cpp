/*
 * Converts, scales and re-rates a capture source to I420 frames of the requested format and hands
 * them on, each with its capture time on the steady clock. Frames reach OnSample on the pipeline's
 * streaming thread, while errors arrive as bus messages. Both paths use the handlers that start
 * stores before the pipeline runs.
 */
#include "live/devices/local_video.h"

#include <gst/app/gstappsink.h>

#include "common/steady_clock.h"
#include "live/gst/i420_sample.h"
#include "quelvo/no_throw.h"

namespace quelvo::live {

bool LocalVideo::start(GstElement* source, int width, int height, int fps, GMainContext* control, FrameHandler onFrame,
                       ErrorHandler onError) {
  stop();
  onFrame_ = std::move(onFrame);
  onError_ = std::move(onError);
  GstElement* pipeline = gst_pipeline_new("local-video");
  GstElement* convert = gst_element_factory_make("videoconvert", nullptr);
  GstElement* scale = gst_element_factory_make("videoscale", nullptr);
  GstElement* rate = gst_element_factory_make("videorate", nullptr);
  GstElement* filter = gst_element_factory_make("capsfilter", nullptr);
  GstElement* sink = gst_element_factory_make("appsink", nullptr);
  GstCaps* caps = I420Caps(width, height, fps);
  g_object_set(filter, "caps", caps, nullptr);
  gst_caps_unref(caps);
  // Only the newest frame matters: never queue behind a slow receiver.
  g_object_set(sink, "emit-signals", TRUE, "max-buffers", 1, "drop", TRUE, "sync", FALSE, nullptr);
  // The signal carries a bare this, so the object must outlive the running pipeline.
  g_signal_connect(sink, "new-sample", G_CALLBACK(OnSample), this);
  gst_bin_add_many(GST_BIN(pipeline), source, convert, scale, rate, filter, sink, nullptr);
  // The bin already owns source here, so on failure dropping the pipeline releases it too.
  if (!gst_element_link_many(source, convert, scale, rate, filter, sink, nullptr)) {
    gst_object_unref(pipeline);
    return false;
  }
  return pipeline_.start(pipeline, control, [this](GstMessage* message) {
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) onError_(ErrorText(message));
  });
}

GstFlowReturn LocalVideo::OnSample(GstElement* sink, gpointer data) {
  return util::NoThrow("a captured frame", GST_FLOW_OK, [&] {
    auto* self = static_cast<LocalVideo*>(data);
    return PullI420Sample(sink, self->frame_, [self, sink](auto& frame, GstSample* sample) {
      // The frame's age: the pipeline clock now against the running time at which it was made.
      GstClockTime pts = GST_BUFFER_PTS(gst_sample_get_buffer(sample));
      std::int64_t ageUs = 0;
      g_autoptr(GstClock) clock = gst_element_get_clock(sink);
      if (clock) {
        GstClockTime now = gst_clock_get_time(clock), base = gst_element_get_base_time(sink);
        // Times are unsigned nanoseconds: comparing first keeps a frame stamped ahead of the clock
        // at age 0 instead of wrapping. With base 10 s, pts 2 s and now 12.03 s, the age is 30000
        // us.
        if (GST_CLOCK_TIME_IS_VALID(pts) && now > base + pts)
          ageUs = static_cast<std::int64_t>((now - base - pts) / 1000);
      }
      self->onFrame_(frame, sdk::SteadyMicroseconds() - ageUs);
    });
  });
}

}  // namespace quelvo::live
