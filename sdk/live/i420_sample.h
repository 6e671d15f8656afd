// Decoded or captured I420 samples copied into a tightly packed buffer that receivers may change.
#pragma once

#include <gst/gst.h>

#include <cstdint>
#include <vector>

#include "quelvo/media.h"

namespace quelvo::live {

// Copies sample's picture into storage and describes it in frame; false when the sample holds none.
bool CopyI420Sample(GstSample* sample, std::vector<std::uint8_t>& storage,
                    media::IVideoFrameObserver::VideoFrame& frame);

// The caps of raw I420 video at width x height (and fps when it is above 0).
GstCaps* I420Caps(int width, int height, int fps);

}  // namespace quelvo::live
