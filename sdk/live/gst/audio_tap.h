// Lets a receiver see, and change, the 16-bit audio that passes a pad (the audio observer's frames).
#pragma once

#include <gst/gst.h>

#include <functional>

#include "quelvo/media.h"

namespace quelvo::live {

using AudioTap = std::function<void(media::IAudioFrameObserver::AudioFrame& frame)>;

// Calls tap for each buffer of interleaved S16 audio passing pad (rate and channels from its caps).
void AddAudioTap(GstPad* pad, AudioTap tap);

}  // namespace quelvo::live
