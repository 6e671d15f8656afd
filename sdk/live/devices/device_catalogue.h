// The machine's microphones, speakers and cameras as GStreamer sees them, and the ones plugged in or
// out while the engine runs. A kind without any real
// device gets a synthetic one, so that everything works on any machine: the "Test pattern" camera,
// the "Test tone" microphone and the "Null speaker".
#pragma once

#include <gst/gst.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "common/device_managers.h"

namespace quelvo::live {

using sdk::DeviceKind;

class DeviceCatalogue {
 public:
  // A device came (added) or went, on the control thread.
  using ChangeHandler = std::function<void(DeviceKind kind, const std::string& id, bool added)>;

  // Watches for devices that come and go, reporting them on control's thread.
  DeviceCatalogue(GMainContext* control, ChangeHandler onChange);
  ~DeviceCatalogue();
  DeviceCatalogue(const DeviceCatalogue&) = delete;
  DeviceCatalogue& operator=(const DeviceCatalogue&) = delete;

  // The devices of a kind as they are now, the synthetic one when there is no real one.
  std::vector<sdk::DeviceEntry> list(DeviceKind kind);
  // An element that captures from (or plays to) the device; nullptr when the id is not known.
  GstElement* createElement(DeviceKind kind, const std::string& id);

 private:
  // Calls visit for every real device of the kind (the reference is the catalogue's).
  void forEachDevice(DeviceKind kind, const std::function<void(GstDevice*)>& visit);
  static gboolean OnBusMessage(GstBus*, GstMessage* message, gpointer self);
  // Keeps (a reference to) the device; false when one of that id is kept already.
  bool keep(const std::string& id, GstDevice* device);
  // Lets the device of that id go; false when none is kept.
  bool forget(const std::string& id);

  GstDeviceMonitor* monitor_;
  GSource* watch_ = nullptr;
  ChangeHandler onChange_;
  // The devices there are, by id, in the order the monitor gave them, kept from its reports: asking
  // the monitor each time would probe again every provider that cannot watch, and a sound server
  // that cannot be reached leaves descriptors open at every probe.
  std::vector<std::pair<std::string, GstDevice*>> devices_;
};

}  // namespace quelvo::live
