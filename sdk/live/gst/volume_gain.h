// Device volumes 0 to 255 as the gain of a GStreamer volume element (255 = unchanged).
#pragma once

#include <algorithm>

namespace quelvo::live {

inline double VolumeGain(int volume) { return std::clamp(volume, 0, 255) / 255.0; }

}  // namespace quelvo::live
