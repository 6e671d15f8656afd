#include "live/devices/echo_reference.h"

#include <atomic>

namespace quelvo::live {

GstElement* CreateSpeakerMonitor(GstElement* speaker) {
  if (!speaker) return nullptr;
  gst_object_ref_sink(speaker);
  GstElement* monitor = nullptr;
  GstElementFactory* factory = gst_element_get_factory(speaker);
  if (factory && g_strcmp0(GST_OBJECT_NAME(factory), "pulsesink") == 0) {
    g_autofree gchar* device = nullptr;
    g_object_get(speaker, "device", &device, nullptr);
    // Every sink of the sound server has a monitor source named after it.
    std::string source = device ? std::string(device) + ".monitor" : "@DEFAULT_MONITOR@";
    monitor = gst_element_factory_make("pulsesrc", nullptr);
    if (monitor) g_object_set(monitor, "device", source.c_str(), nullptr);
  }
  gst_object_unref(speaker);
  return monitor;
}

EchoReference::EchoReference(sdk::EngineLog& log, std::function<void()> onLost)
    : log_(log), onLost_(std::move(onLost)) {
  static std::atomic<unsigned> count{0};
  name_ = "echo-reference-" + std::to_string(++count);
  probe_ = gst_element_factory_make("webrtcechoprobe", name_.c_str());
  if (probe_) gst_object_ref_sink(probe_);
}

EchoReference::~EchoReference() {
  stop();
  if (probe_) gst_object_unref(probe_);
}

void EchoReference::follow(GstElement* monitor, GMainContext* control) {
  stop();
  if (!monitor) return;
  if (!probe_) {
    gst_object_unref(gst_object_ref_sink(monitor));
    return;
  }
  std::string description =
      std::string("audioconvert name=convert ! audioresample ! capsfilter name=voice caps=\"") + kVoiceCaps + "\"";
  g_autoptr(GError) error = nullptr;
  GstElement* pipeline = gst_parse_launch(description.c_str(), &error);
  if (!pipeline) {
    gst_object_unref(gst_object_ref_sink(monitor));
    return;
  }
  g_autoptr(GstElement) convert = gst_bin_get_by_name(GST_BIN(pipeline), "convert");
  g_autoptr(GstElement) voice = gst_bin_get_by_name(GST_BIN(pipeline), "voice");
  // The probe only collects: nothing downstream needs to wait for the clock.
  GstElement* sink = gst_element_factory_make("fakesink", nullptr);
  g_object_set(sink, "sync", FALSE, "async", FALSE, nullptr);
  gst_bin_add_many(GST_BIN(pipeline), monitor, probe_, sink, nullptr);
  if (!gst_element_link(monitor, convert) || !gst_element_link_many(voice, probe_, sink, nullptr)) {
    gst_bin_remove(GST_BIN(pipeline), probe_);
    gst_object_unref(pipeline);
    return;
  }
  bool started = pipeline_.start(pipeline, control, [this](GstMessage* message) {
    if (GST_MESSAGE_TYPE(message) != GST_MESSAGE_ERROR) return;
    log_.write("echo reference stopped: %s", ErrorText(message).c_str());
    stop();
    if (onLost_) onLost_();
  });
  if (!started) log_.write("echo reference cannot hear the speaker");
}

GstElement* EchoReference::createCanceller() const {
  GstElement* canceller = gst_element_factory_make("webrtcdsp", nullptr);
  if (!canceller) return nullptr;
  // Without a running reference the canceller would read an empty probe all call long: echo
  // cancellation then costs work and cancels nothing, so it is left out.
  bool cancelling = probe_ && hearing();
  g_object_set(canceller, "probe", name_.c_str(), "echo-cancel", cancelling, "delay-agnostic", TRUE, "extended-filter",
               TRUE, nullptr);
  log_.write(cancelling ? "microphone: echo cancelled against what the speaker plays"
                        : "microphone: echo not cancelled (nothing hears the speaker); noise and level controlled");
  return canceller;
}

void EchoReference::stop() {
  GstElement* pipeline = pipeline_.pipeline();
  if (!pipeline) return;
  // The probe leaves the pipeline before it goes, so the next one can take it in.
  gst_element_set_state(pipeline, GST_STATE_NULL);
  if (probe_ && gst_object_has_as_parent(GST_OBJECT(probe_), GST_OBJECT(pipeline)))
    gst_bin_remove(GST_BIN(pipeline), probe_);
  pipeline_.stop();
}

}  // namespace quelvo::live
