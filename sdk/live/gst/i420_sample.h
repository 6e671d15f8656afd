// Decoded or captured I420 samples copied into a tightly packed buffer that receivers may change.
#pragma once

#include <gst/gst.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "quelvo/media.h"

namespace quelvo::live {

// The bytes of a tightly packed I420 picture (planes Y, U, V one after the other, no padding).
std::size_t I420Bytes(int width, int height);
// Packs the three planes (with their strides) tightly into out, which holds I420Bytes.
void PackI420(const void* const planes[3], const int strides[3], int width, int height, std::uint8_t* out);

// What to do with a pulled picture; the sample is there for its timing.
using I420SampleUser = std::function<void(media::IVideoFrameObserver::VideoFrame& frame, GstSample* sample)>;
// For an appsink's "new-sample": pulls the sample, copies its I420 picture into storage and hands it
// to use (not when the sample holds no I420 picture). GST_FLOW_EOS when the sink has no sample left.
GstFlowReturn PullI420Sample(GstElement* appsink, std::vector<std::uint8_t>& storage, const I420SampleUser& use);

// The caps of raw I420 video at width x height (and fps when it is above 0).
GstCaps* I420Caps(int width, int height, int fps);

}  // namespace quelvo::live
