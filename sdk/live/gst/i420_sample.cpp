/*
 * Turns appsink samples into tightly packed I420 pictures in a buffer the caller owns.
 * PullI420Sample pulls one sample, has its planes copied by PackI420 into storage sized by
 * I420Bytes, and passes a frame pointing into that storage to the callback. I420Caps builds the
 * caps that make a sink receive this format.
 */
#include "live/gst/i420_sample.h"

#include <gst/app/gstappsink.h>
#include <gst/video/video.h>

#include <cstring>

namespace quelvo::live {

// Chroma planes halve both sides, rounding up: 5 x 3 gives 3 x 2 = 6 bytes per chroma plane, so 15
// + 2 * 6 = 27 bytes.
std::size_t I420Bytes(int width, int height) {
  std::size_t chroma = static_cast<std::size_t>((width + 1) / 2) * ((height + 1) / 2);
  return static_cast<std::size_t>(width) * height + 2 * chroma;
}

void PackI420(const void* const planes[3], const int strides[3], int width, int height, std::uint8_t* out) {
  int chromaWidth = (width + 1) / 2, chromaHeight = (height + 1) / 2;
  const int widths[3] = {width, chromaWidth, chromaWidth};
  const int rows[3] = {height, chromaHeight, chromaHeight};
  // Rows are copied one by one because a source stride may be wider than the picture; out moves on
  // by the bare width, so each plane starts right where the previous one ended.
  for (int p = 0; p < 3; ++p)
    for (int row = 0; row < rows[p]; ++row, out += widths[p])
      std::memcpy(out, static_cast<const std::uint8_t*>(planes[p]) + static_cast<std::size_t>(row) * strides[p],
                  static_cast<std::size_t>(widths[p]));
}

namespace {

// Copies sample's picture into storage and describes it in frame; false when the sample holds none.
bool CopyI420Sample(GstSample* sample, std::vector<std::uint8_t>& storage,
                    media::IVideoFrameObserver::VideoFrame& frame) {
  GstVideoInfo info;
  GstVideoFrame mapped;
  // Mapping comes last in the condition, so a failed check leaves nothing to unmap.
  if (!gst_video_info_from_caps(&info, gst_sample_get_caps(sample)) ||
      GST_VIDEO_INFO_FORMAT(&info) != GST_VIDEO_FORMAT_I420 ||
      !gst_video_frame_map(&mapped, &info, gst_sample_get_buffer(sample), GST_MAP_READ))
    return false;
  int width = GST_VIDEO_INFO_WIDTH(&info), height = GST_VIDEO_INFO_HEIGHT(&info);
  storage.resize(I420Bytes(width, height));
  const void* source[3] = {GST_VIDEO_FRAME_PLANE_DATA(&mapped, 0), GST_VIDEO_FRAME_PLANE_DATA(&mapped, 1),
                           GST_VIDEO_FRAME_PLANE_DATA(&mapped, 2)};
  const int sourceStrides[3] = {GST_VIDEO_FRAME_PLANE_STRIDE(&mapped, 0), GST_VIDEO_FRAME_PLANE_STRIDE(&mapped, 1),
                                GST_VIDEO_FRAME_PLANE_STRIDE(&mapped, 2)};
  PackI420(source, sourceStrides, width, height, storage.data());
  gst_video_frame_unmap(&mapped);
  GstClockTime pts = GST_BUFFER_PTS(gst_sample_get_buffer(sample));
  int chromaWidth = (width + 1) / 2;
  // The plane offsets must match PackI420's layout: at 640 x 480, U starts at byte 307200 and V at
  // 307200 + 320 * 240 = 384000.
  std::uint8_t* u = storage.data() + static_cast<std::size_t>(width) * height;
  std::uint8_t* v = u + static_cast<std::size_t>(chromaWidth) * ((height + 1) / 2);
  frame = {width,       height,
           width,       chromaWidth,
           chromaWidth, storage.data(),
           u,           v,
           0,           GST_CLOCK_TIME_IS_VALID(pts) ? static_cast<std::int64_t>(pts / GST_MSECOND) : 0};
  return true;
}

}  // namespace

// The frame points into storage, so it holds only until the next pull into the same storage.
GstFlowReturn PullI420Sample(GstElement* appsink, std::vector<std::uint8_t>& storage, const I420SampleUser& use) {
  g_autoptr(GstSample) sample = gst_app_sink_pull_sample(GST_APP_SINK(appsink));
  if (!sample) return GST_FLOW_EOS;
  media::IVideoFrameObserver::VideoFrame frame{};
  // A sample that cannot be copied is skipped, yet the flow stays OK so that one bad sample does
  // not end the stream.
  if (CopyI420Sample(sample, storage, frame)) use(frame, sample);
  return GST_FLOW_OK;
}

GstCaps* I420Caps(int width, int height, int fps) {
  GstCaps* caps =
      gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "I420", "width", G_TYPE_INT, width, "height",
                          G_TYPE_INT, height, "pixel-aspect-ratio", GST_TYPE_FRACTION, 1, 1, nullptr);
  // Without a framerate field the caps accept any rate.
  if (fps > 0) gst_caps_set_simple(caps, "framerate", GST_TYPE_FRACTION, fps, 1, nullptr);
  return caps;
}

}  // namespace quelvo::live
