/*
 * Runs a GStreamer pipeline that turns any video source into I420 frames of one fixed size and
 * rate. start() links the source through conversion, scaling and rate adjustment to an appsink and
 * keeps the two handlers. OnSample() then copies each picture on a streaming thread into frame_,
 * works out when it was captured and calls the frame handler. Errors take another path, from the
 * pipeline's messages to the error handler.
 */
#include "local_video.h"

#include "common/steady_clock.h"

#include <gst/app/gstappsink.h>
#include <gst/video/video.h>

#include <cstring>

namespace quelvo::live {

bool LocalVideo::start(GstElement* source, int width, int height, int fps, GMainContext* control,
                       FrameHandler onFrame, ErrorHandler onError) {
  // The old pipeline ends before the handlers are replaced, so its streaming thread cannot call
  // one that is being overwritten.
  stop();
  onFrame_ = std::move(onFrame);
  onError_ = std::move(onError);
  GstElement* pipeline = gst_pipeline_new("local-video");
  GstElement* convert = gst_element_factory_make("videoconvert", nullptr);
  GstElement* scale = gst_element_factory_make("videoscale", nullptr);
  GstElement* rate = gst_element_factory_make("videorate", nullptr);
  GstElement* filter = gst_element_factory_make("capsfilter", nullptr);
  GstElement* sink = gst_element_factory_make("appsink", nullptr);
  GstCaps* caps = gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "I420", "width", G_TYPE_INT, width,
                                      "height", G_TYPE_INT, height, "framerate", GST_TYPE_FRACTION, fps, 1,
                                      "pixel-aspect-ratio", GST_TYPE_FRACTION, 1, 1, nullptr);
  // The filter admits just these caps, which makes the elements before it convert, scale and
  // adjust the rate to match. It takes its own reference, so ours is dropped next.
  g_object_set(filter, "caps", caps, nullptr);
  gst_caps_unref(caps);
  // Only the newest frame matters: never queue behind a slow receiver.
  g_object_set(sink, "emit-signals", TRUE, "max-buffers", 1, "drop", TRUE, "sync", FALSE, nullptr);
  // This signal is emitted only because emit-signals was switched on above.
  g_signal_connect(sink, "new-sample", G_CALLBACK(OnSample), this);
  // The bin takes over the elements, the caller's source included; releasing the pipeline after a
  // failed link therefore releases them all.
  gst_bin_add_many(GST_BIN(pipeline), source, convert, scale, rate, filter, sink, nullptr);
  if (!gst_element_link_many(source, convert, scale, rate, filter, sink, nullptr)) {
    gst_object_unref(pipeline);
    return false;
  }
  return pipeline_.start(pipeline, control, [this](GstMessage* message) {
    if (GST_MESSAGE_TYPE(message) != GST_MESSAGE_ERROR) return;
    GError* error = nullptr;
    gst_message_parse_error(message, &error, nullptr);
    // Copied before the error that owns the text is freed.
    std::string why = error ? error->message : "unknown error";
    if (error) g_error_free(error);
    onError_(why);
  });
}

GstFlowReturn LocalVideo::OnSample(GstElement* sink, gpointer data) {
  auto* self = static_cast<LocalVideo*>(data);
  GstSample* sample = gst_app_sink_pull_sample(GST_APP_SINK(sink));
  // No sample comes once the stream has ended or the sink has stopped.
  if (!sample) return GST_FLOW_EOS;
  GstVideoInfo info;
  GstVideoFrame mapped;
  if (gst_video_info_from_caps(&info, gst_sample_get_caps(sample)) &&
      gst_video_frame_map(&mapped, &info, gst_sample_get_buffer(sample), GST_MAP_READ)) {
    // A copy the observers may change, with tight strides.
    int width = GST_VIDEO_INFO_WIDTH(&info), height = GST_VIDEO_INFO_HEIGHT(&info);
    // Chroma is halved rounding up, so an odd width of 641 gets 321 chroma samples per row and the
    // last column keeps its colour.
    int chromaWidth = (width + 1) / 2, chromaHeight = (height + 1) / 2;
    // For 640 x 480 this is 307200 + 2 x 76800 = 460800 bytes, with the planes at 0, 307200 and
    // 384000. The buffer is reused, so a frame's pointers hold only until the next sample.
    self->frame_.resize(static_cast<std::size_t>(width) * height + 2 * static_cast<std::size_t>(chromaWidth) * chromaHeight);
    std::uint8_t* planes[3] = {self->frame_.data(), self->frame_.data() + width * height,
                               self->frame_.data() + width * height + chromaWidth * chromaHeight};
    const int strides[3] = {width, chromaWidth, chromaWidth};
    const int rows[3] = {height, chromaHeight, chromaHeight};
    for (int p = 0; p < 3; ++p) {
      auto* source = static_cast<const std::uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&mapped, p));
      int sourceStride = GST_VIDEO_FRAME_PLANE_STRIDE(&mapped, p);
      // Row by row, because the source's rows may be padded to a stride wider than the picture.
      for (int row = 0; row < rows[p]; ++row)
        std::memcpy(planes[p] + row * strides[p], source + row * sourceStride, static_cast<std::size_t>(strides[p]));
    }
    gst_video_frame_unmap(&mapped);
    GstClockTime pts = GST_BUFFER_PTS(gst_sample_get_buffer(sample));
    // The frame's age: the pipeline clock now against the running time at which it was made.
    std::int64_t ageUs = 0;
    if (GstClock* clock = gst_element_get_clock(sink)) {
      GstClockTime now = gst_clock_get_time(clock), base = gst_element_get_base_time(sink);
      // Clock times are unsigned, so the comparison keeps a frame stamped ahead of the clock from
      // giving a huge age. With now at 5.00 s, base at 4.00 s and pts at 0.96 s the age is 0.04 s,
      // or 40000 microseconds.
      if (GST_CLOCK_TIME_IS_VALID(pts) && now > base + pts) ageUs = static_cast<std::int64_t>((now - base - pts) / 1000);
      gst_object_unref(clock);
    }
    // Moves the capture moment from the pipeline's clock to the steady clock that the rest of the
    // engine uses.
    std::int64_t captureTimeUs = sdk::SteadyMicroseconds() - ageUs;
    media::IVideoFrameObserver::VideoFrame frame{width,     height,    strides[0], strides[1], strides[2],
                                                 planes[0], planes[1], planes[2],  0,
                                                 GST_CLOCK_TIME_IS_VALID(pts) ? static_cast<std::int64_t>(pts / GST_MSECOND) : 0};
    self->onFrame_(frame, captureTimeUs);
  }
  // Reached also when the picture could not be mapped: that frame is skipped and the stream goes
  // on.
  gst_sample_unref(sample);
  return GST_FLOW_OK;
}

}  // namespace quelvo::live
