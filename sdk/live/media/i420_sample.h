// Decoded or captured I420 samples copied into a tightly packed buffer that receivers may change.
#pragma once

#include <gst/gst.h>

#include <cstdint>
#include <vector>

#include "quelvo/media.h"

namespace quelvo::live {

// The bytes of a tightly packed I420 picture (planes Y, U, V one after the other, no padding).
std::size_t I420Bytes(int width, int height);
// Packs the three planes (with their strides) tightly into out, which holds I420Bytes.
void PackI420(const void* const planes[3], const int strides[3], int width, int height, std::uint8_t* out);

// Copies sample's picture into storage and describes it in frame; false when the sample holds none.
bool CopyI420Sample(GstSample* sample, std::vector<std::uint8_t>& storage,
                    media::IVideoFrameObserver::VideoFrame& frame);

// The caps of raw I420 video at width x height (and fps when it is above 0).
GstCaps* I420Caps(int width, int height, int fps);

}  // namespace quelvo::live
