// The level element still reports its channels in a GValueArray, which GLib has deprecated.
#define GLIB_DISABLE_DEPRECATION_WARNINGS
#include "live/devices/device_tests.h"

#include <algorithm>
#include <cmath>

#include "live/gst/volume_gain.h"

namespace quelvo::live {
namespace {

GstElement* Make(const char* factory, const char* name = nullptr) { return gst_element_factory_make(factory, name); }

}  // namespace

int VolumeFromDecibels(double decibels) {
  if (!std::isfinite(decibels)) return 0;
  return static_cast<int>(std::lround(std::clamp((decibels + 60.0) / 60.0, 0.0, 1.0) * 255));
}

bool MicrophoneTest::start(GstElement* source, int gain, int intervalMs, GMainContext* control, LevelHandler onLevel) {
  GstElement* pipeline = gst_pipeline_new("microphone-test");
  GstElement* convert = Make("audioconvert");
  GstElement* volume = Make("volume", "gain");
  GstElement* level = Make("level");
  GstElement* sink = Make("fakesink");
  g_object_set(volume, "volume", VolumeGain(gain), nullptr);
  g_object_set(level, "interval", static_cast<guint64>(intervalMs) * GST_MSECOND, "post-messages", TRUE, nullptr);
  g_object_set(sink, "sync", FALSE, nullptr);
  gst_bin_add_many(GST_BIN(pipeline), source, convert, volume, level, sink, nullptr);
  if (!gst_element_link_many(source, convert, volume, level, sink, nullptr)) {
    gst_object_unref(pipeline);
    return false;
  }
  return pipeline_.start(pipeline, control, [onLevel = std::move(onLevel)](GstMessage* message) {
    const GstStructure* s = gst_message_get_structure(message);
    if (GST_MESSAGE_TYPE(message) != GST_MESSAGE_ELEMENT || !gst_structure_has_name(s, "level")) return;
    // The loudest channel's RMS.
    const GValue* rms = gst_structure_get_value(s, "rms");
    double loudest = -INFINITY;
    if (rms && G_VALUE_HOLDS(rms, G_TYPE_VALUE_ARRAY)) {
      auto* channels = static_cast<GValueArray*>(g_value_get_boxed(rms));
      for (guint i = 0; channels && i < channels->n_values; ++i)
        loudest = std::max(loudest, g_value_get_double(g_value_array_get_nth(channels, i)));
    }
    onLevel(VolumeFromDecibels(loudest));
  });
}

void MicrophoneTest::setGain(int gain) {
  if (!pipeline_.running()) return;
  g_autoptr(GstElement) volume = gst_bin_get_by_name(GST_BIN(pipeline_.pipeline()), "gain");
  g_object_set(volume, "volume", VolumeGain(gain), nullptr);
}

bool SpeakerTest::start(const std::string& wavePath, GstElement* sink, int volume, GMainContext* control) {
  // wavparse offers its pad only once it has read the header: a parsed bin links it when it comes.
  g_autoptr(GError) error = nullptr;
  GstElement* player = gst_parse_bin_from_description(
      "filesrc name=file ! wavparse ! audioconvert ! audioresample ! volume name=gain", TRUE, &error);
  if (!player) {
    gst_object_unref(gst_object_ref_sink(sink));
    return false;
  }
  // The path is a property, never part of the description.
  g_autoptr(GstElement) file = gst_bin_get_by_name(GST_BIN(player), "file");
  g_object_set(file, "location", wavePath.c_str(), nullptr);
  GstElement* pipeline = gst_pipeline_new("speaker-test");
  gst_bin_add_many(GST_BIN(pipeline), player, sink, nullptr);
  if (!gst_element_link(player, sink)) {
    gst_object_unref(pipeline);
    return false;
  }
  GstElement* playing = pipeline;
  if (!pipeline_.start(pipeline, control, [playing](GstMessage* message) {
        // Over and over until stopped.
        if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS)
          gst_element_seek_simple(playing, GST_FORMAT_TIME, GST_SEEK_FLAG_FLUSH, 0);
      }))
    return false;
  setVolume(volume);
  // A file that is not a WAVE file fails while the pipeline starts: wait for it to settle.
  if (gst_element_get_state(pipeline, nullptr, nullptr, 2 * GST_SECOND) == GST_STATE_CHANGE_FAILURE) {
    stop();
    return false;
  }
  return true;
}

void SpeakerTest::setVolume(int volume) {
  if (!pipeline_.running()) return;
  g_autoptr(GstElement) gain = gst_bin_get_by_name(GST_BIN(pipeline_.pipeline()), "gain");
  g_object_set(gain, "volume", VolumeGain(volume), nullptr);
}

}  // namespace quelvo::live
