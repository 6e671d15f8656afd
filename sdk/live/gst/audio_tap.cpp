/*
 * Runs a callback on the audio buffers of a pad, on the thread that pushes them. AddAudioTap
 * installs OnBuffer as a pad probe, which works out the format from the pad's caps, gives the
 * callback the buffer's own bytes and then lets the buffer continue.
 */
#include "live/gst/audio_tap.h"

#include <gst/audio/audio.h>

#include "quelvo/no_throw.h"

namespace quelvo::live {
namespace {

GstPadProbeReturn OnBuffer(GstPad* pad, GstPadProbeInfo* info, gpointer data) {
  return util::NoThrow("an audio tap", GST_PAD_PROBE_OK, [&] {
    GstCaps* caps = gst_pad_get_current_caps(pad);
    GstAudioInfo audio;
    // The caps are looked up again for each buffer because a pad can be renegotiated while it
    // plays. Buffers without caps or in another format pass untouched.
    bool known =
        caps && gst_audio_info_from_caps(&audio, caps) && GST_AUDIO_INFO_FORMAT(&audio) == GST_AUDIO_FORMAT_S16LE;
    if (caps) gst_caps_unref(caps);
    if (!known) return GST_PAD_PROBE_OK;
    // A writable buffer: what the receiver changes goes on down the pipeline.
    GstBuffer* buffer = gst_buffer_make_writable(gst_pad_probe_info_get_buffer(info));
    // Making a buffer writable can consume the old one and return a copy, so the probe must carry
    // the new pointer before any return below.
    GST_PAD_PROBE_INFO_DATA(info) = buffer;
    GstMapInfo map;
    if (!gst_buffer_map(buffer, &map, GST_MAP_READWRITE)) return GST_PAD_PROBE_OK;
    int channels = GST_AUDIO_INFO_CHANNELS(&audio);
    GstClockTime pts = GST_BUFFER_PTS(buffer);
    // Samples per channel come from the byte count: 1920 bytes of stereo give 1920 / (2 * 2) =
    // 480. A buffer without a timestamp reports 0 ms.
    media::IAudioFrameObserver::AudioFrame frame{
        static_cast<int>(map.size / (2 * static_cast<std::size_t>(channels))),
        2,
        channels,
        GST_AUDIO_INFO_RATE(&audio),
        map.data,
        GST_CLOCK_TIME_IS_VALID(pts) ? static_cast<std::int64_t>(pts / GST_MSECOND) : 0};
    (*static_cast<AudioTap*>(data))(frame);
    gst_buffer_unmap(buffer, &map);
    return GST_PAD_PROBE_OK;
  });
}

}  // namespace

void AddAudioTap(GstPad* pad, AudioTap tap) {
  // The probe owns this heap copy of the tap; GStreamer calls the deleter when the probe goes
  // away.
  gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, OnBuffer, new AudioTap(std::move(tap)),
                    [](gpointer data) { delete static_cast<AudioTap*>(data); });
}

}  // namespace quelvo::live
