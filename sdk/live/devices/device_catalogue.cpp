#include "live/devices/device_catalogue.h"

#include <algorithm>

#include "quelvo/no_throw.h"

namespace quelvo::live {

using sdk::DeviceKind;
namespace {

const char* ClassOf(DeviceKind kind) {
  switch (kind) {
    case DeviceKind::Microphone: return "Audio/Source";
    case DeviceKind::Speaker: return "Audio/Sink";
    case DeviceKind::Camera: return "Video/Source";
  }
  return "";
}

sdk::DeviceEntry Synthetic(DeviceKind kind) {
  switch (kind) {
    case DeviceKind::Microphone: return {"Test tone", "synthetic-microphone"};
    case DeviceKind::Speaker: return {"Null speaker", "synthetic-speaker"};
    case DeviceKind::Camera: return {"Test pattern", "synthetic-camera"};
  }
  return {};
}

GstElement* SyntheticElement(DeviceKind kind) {
  switch (kind) {
    case DeviceKind::Microphone: {
      GstElement* tone = gst_element_factory_make("audiotestsrc", nullptr);
      g_object_set(tone, "is-live", TRUE, "freq", 440.0, "volume", 0.3, nullptr);
      return tone;
    }
    case DeviceKind::Speaker: {
      GstElement* sink = gst_element_factory_make("fakesink", nullptr);
      g_object_set(sink, "sync", TRUE, nullptr);
      return sink;
    }
    case DeviceKind::Camera: {
      GstElement* pattern = gst_element_factory_make("videotestsrc", nullptr);
      // A moving ball on a dark blue-grey ground: motion to encode, and plainly a test picture.
      g_object_set(pattern, "is-live", TRUE, "foreground-color", 0xFFF0A030u, "background-color", 0xFF203040u, nullptr);
      gst_util_set_object_arg(G_OBJECT(pattern), "pattern", "ball");
      return pattern;
    }
  }
  return nullptr;
}

// The device's own id: its node or path where it has one, else its name.
std::string IdOf(GstDevice* device) {
  // PulseAudio devices name their node in a property of their own.
  if (g_object_class_find_property(G_OBJECT_GET_CLASS(device), "internal-name")) {
    g_autofree gchar* internal = nullptr;
    g_object_get(device, "internal-name", &internal, nullptr);
    if (internal && *internal) return internal;
  }
  g_autoptr(GstStructure) properties = gst_device_get_properties(device);
  for (const char* key : {"node.name", "device.name", "api.v4l2.path", "device.path"})
    if (const char* value = properties ? gst_structure_get_string(properties, key) : nullptr) return value;
  g_autofree gchar* name = gst_device_get_display_name(device);
  return name ? name : "";
}

}  // namespace

DeviceCatalogue::DeviceCatalogue(GMainContext* control, ChangeHandler onChange)
    : monitor_(gst_device_monitor_new()), onChange_(std::move(onChange)) {
  for (DeviceKind kind : {DeviceKind::Microphone, DeviceKind::Speaker, DeviceKind::Camera})
    gst_device_monitor_add_filter(monitor_, ClassOf(kind), nullptr);
  g_autoptr(GstBus) bus = gst_device_monitor_get_bus(monitor_);
  watch_ = gst_bus_create_watch(bus);
  g_source_set_callback(watch_, G_SOURCE_FUNC(OnBusMessage), this, nullptr);
  g_source_attach(watch_, control);
  // Without any provider that can watch (no audio server, no camera system) nothing is reported.
  gst_device_monitor_start(monitor_);
  GList* all = gst_device_monitor_get_devices(monitor_);
  for (GList* item = all; item; item = item->next) keep(IdOf(GST_DEVICE(item->data)), GST_DEVICE(item->data));
  g_list_free_full(all, gst_object_unref);
}

bool DeviceCatalogue::keep(const std::string& id, GstDevice* device) {
  if (std::any_of(devices_.begin(), devices_.end(), [&](const auto& entry) { return entry.first == id; })) return false;
  devices_.emplace_back(id, GST_DEVICE(gst_object_ref(device)));
  return true;
}

bool DeviceCatalogue::forget(const std::string& id) {
  auto kept = std::find_if(devices_.begin(), devices_.end(), [&](const auto& entry) { return entry.first == id; });
  if (kept == devices_.end()) return false;
  gst_object_unref(kept->second);
  devices_.erase(kept);
  return true;
}

DeviceCatalogue::~DeviceCatalogue() {
  gst_device_monitor_stop(monitor_);
  g_source_destroy(watch_);
  g_source_unref(watch_);
  for (auto& entry : devices_) gst_object_unref(entry.second);
  gst_object_unref(monitor_);
}

gboolean DeviceCatalogue::OnBusMessage(GstBus*, GstMessage* message, gpointer data) {
  return util::NoThrow("the device monitor", G_SOURCE_CONTINUE, [&] {
    auto* self = static_cast<DeviceCatalogue*>(data);
    bool added = GST_MESSAGE_TYPE(message) == GST_MESSAGE_DEVICE_ADDED;
    if (!added && GST_MESSAGE_TYPE(message) != GST_MESSAGE_DEVICE_REMOVED) return G_SOURCE_CONTINUE;
    g_autoptr(GstDevice) device = nullptr;
    if (added)
      gst_message_parse_device_added(message, &device);
    else
      gst_message_parse_device_removed(message, &device);
    if (!device) return G_SOURCE_CONTINUE;
    std::string id = IdOf(device);
    // The monitor also announces the devices that were there when it started.
    bool news = added ? self->keep(id, device) : self->forget(id);
    for (DeviceKind kind : {DeviceKind::Microphone, DeviceKind::Speaker, DeviceKind::Camera})
      if (news && gst_device_has_classes(device, ClassOf(kind))) self->onChange_(kind, id, added);
    return G_SOURCE_CONTINUE;
  });
}

void DeviceCatalogue::forEachDevice(DeviceKind kind, const std::function<void(GstDevice*)>& visit) {
  for (auto& [id, device] : devices_)
    if (gst_device_has_classes(device, ClassOf(kind))) visit(device);
}

std::vector<sdk::DeviceEntry> DeviceCatalogue::list(DeviceKind kind) {
  std::vector<sdk::DeviceEntry> devices;
  forEachDevice(kind, [&devices](GstDevice* device) {
    g_autofree gchar* name = gst_device_get_display_name(device);
    devices.push_back({name ? name : "", IdOf(device)});
  });
  if (devices.empty()) devices.push_back(Synthetic(kind));
  return devices;
}

GstElement* DeviceCatalogue::createElement(DeviceKind kind, const std::string& id) {
  if (id == Synthetic(kind).id) return SyntheticElement(kind);
  GstElement* element = nullptr;
  forEachDevice(kind, [&](GstDevice* device) {
    if (!element && IdOf(device) == id) element = gst_device_create_element(device, nullptr);
  });
  // A sound device would give its pipeline its own clock, and a device swapped out takes that clock
  // with it: elements waiting on it (webrtcbin paces what it sends by the clock) would wait for good,
  // holding the stream the swap has to stop. Pipelines keep the system clock instead.
  if (element && g_object_class_find_property(G_OBJECT_GET_CLASS(element), "provide-clock"))
    g_object_set(element, "provide-clock", FALSE, nullptr);
  // PipeWire's sources hand out PipeWire's own memory, and take all of it back when they renegotiate
  // (on a reconfigure from downstream, as a call's pipeline sends while it starts), also from buffers
  // that elements downstream still hold: the echo canceller, which keeps what is past a buffer's last
  // whole 10 ms, then read unmapped memory. Their copies are ours.
  if (element && g_object_class_find_property(G_OBJECT_GET_CLASS(element), "always-copy"))
    g_object_set(element, "always-copy", TRUE, nullptr);
  return element;
}

}  // namespace quelvo::live
