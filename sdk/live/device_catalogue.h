// The machine's microphones, speakers and cameras as GStreamer sees them. A kind without any real
// device gets a synthetic one, so that everything works on any machine: the "Test pattern" camera,
// the "Test tone" microphone and the "Null speaker".
#pragma once

#include <gst/gst.h>

#include <string>
#include <vector>

#include "common/device_managers.h"

namespace quelvo::live {

using sdk::DeviceKind;

class DeviceCatalogue {
 public:
  DeviceCatalogue();
  ~DeviceCatalogue();
  DeviceCatalogue(const DeviceCatalogue&) = delete;
  DeviceCatalogue& operator=(const DeviceCatalogue&) = delete;

  // A fresh look at the devices of a kind, the synthetic one when there is no real one.
  std::vector<sdk::DeviceEntry> list(DeviceKind kind);
  // An element that captures from (or plays to) the device; nullptr when the id is not known.
  GstElement* createElement(DeviceKind kind, const std::string& id);

 private:
  std::vector<GstDevice*> realDevices(DeviceKind kind);
  GstDeviceMonitor* monitor_;
};

}  // namespace quelvo::live
