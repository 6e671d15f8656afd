/*
 * Copies a mapped I420 sample into one tightly packed buffer and points the frame's planes into
 * it, and builds the caps that ask for such pictures.
 */
#include "i420_sample.h"

#include <gst/video/video.h>

#include <cstring>

namespace quelvo::live {

// On false, storage and frame are left as they were. On success the frame points into storage, so
// it is valid only until storage is resized or destroyed.
bool CopyI420Sample(GstSample* sample, std::vector<std::uint8_t>& storage,
                    media::IVideoFrameObserver::VideoFrame& frame) {
  GstVideoInfo info;
  GstVideoFrame mapped;
  if (!gst_video_info_from_caps(&info, gst_sample_get_caps(sample)) ||
      GST_VIDEO_INFO_FORMAT(&info) != GST_VIDEO_FORMAT_I420 ||
      !gst_video_frame_map(&mapped, &info, gst_sample_get_buffer(sample), GST_MAP_READ))
    return false;
  int width = GST_VIDEO_INFO_WIDTH(&info), height = GST_VIDEO_INFO_HEIGHT(&info);
  // Odd sizes round up: a 5x3 picture has 3x2 chroma planes, so it takes 15 + 2 * 6 = 27 bytes.
  int chromaWidth = (width + 1) / 2, chromaHeight = (height + 1) / 2;
  std::size_t lumaBytes = static_cast<std::size_t>(width) * height;
  std::size_t chromaBytes = static_cast<std::size_t>(chromaWidth) * chromaHeight;
  storage.resize(lumaBytes + 2 * chromaBytes);
  std::uint8_t* planes[3] = {storage.data(), storage.data() + lumaBytes, storage.data() + lumaBytes + chromaBytes};
  const int strides[3] = {width, chromaWidth, chromaWidth};
  const int rows[3] = {height, chromaHeight, chromaHeight};
  for (int p = 0; p < 3; ++p) {
    auto* source = static_cast<const std::uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&mapped, p));
    // GStreamer may pad its rows, so they are copied one by one without the padding.
    int sourceStride = GST_VIDEO_FRAME_PLANE_STRIDE(&mapped, p);
    for (int row = 0; row < rows[p]; ++row)
      std::memcpy(planes[p] + static_cast<std::size_t>(row) * strides[p],
                  source + static_cast<std::size_t>(row) * sourceStride, static_cast<std::size_t>(strides[p]));
  }
  gst_video_frame_unmap(&mapped);
  // Nanoseconds become whole milliseconds below; a buffer without a timestamp gets 0.
  GstClockTime pts = GST_BUFFER_PTS(gst_sample_get_buffer(sample));
  frame = {width,      height,
           strides[0], strides[1],
           strides[2], planes[0],
           planes[1],  planes[2],
           0,          GST_CLOCK_TIME_IS_VALID(pts) ? static_cast<std::int64_t>(pts / GST_MSECOND) : 0};
  return true;
}

// The caller owns the caps. An fps of 0 or less leaves the frame rate open.
GstCaps* I420Caps(int width, int height, int fps) {
  GstCaps* caps =
      gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "I420", "width", G_TYPE_INT, width, "height",
                          G_TYPE_INT, height, "pixel-aspect-ratio", GST_TYPE_FRACTION, 1, 1, nullptr);
  if (fps > 0) gst_caps_set_simple(caps, "framerate", GST_TYPE_FRACTION, fps, 1, nullptr);
  return caps;
}

}  // namespace quelvo::live
