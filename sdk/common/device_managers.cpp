/*
 * Puts the engine's devices behind the public audio and video device interfaces. The manager
 * methods pass their calls to the engine with the device kind they stand for, mostly through the
 * helpers Choose, Current, SetVolume and GetVolume, which check arguments and turn the outcome
 * into an error code. The device tests are forwarded as they come, with the engine's own result.
 */
#include "common/device_managers.h"

#include <cstring>

namespace quelvo::sdk {
namespace {

// The longest text accepted is one byte shorter than MAX_DEVICE_ID_LENGTH, which leaves room for
// the terminator that the + 1 copies. A refused text leaves target untouched.
bool CopyText(const std::string& text, char target[rtc::MAX_DEVICE_ID_LENGTH]) {
  if (!target || text.size() >= rtc::MAX_DEVICE_ID_LENGTH) return false;
  std::memcpy(target, text.c_str(), text.size() + 1);
  return true;
}

int Current(DeviceTarget& engine, DeviceKind kind, char target[rtc::MAX_DEVICE_ID_LENGTH]) {
  return CopyText(engine.currentDevice(kind), target) ? rtc::ERR_OK : rtc::ERR_INVALID_ARGUMENT;
}

int Choose(DeviceTarget& engine, DeviceKind kind, const char* id) {
  // The same limit as in CopyText, so an id that Current could not hand back is refused before it
  // reaches the engine.
  if (!id || std::strlen(id) >= rtc::MAX_DEVICE_ID_LENGTH) return rtc::ERR_INVALID_ARGUMENT;
  return engine.chooseDevice(kind, id) ? rtc::ERR_OK : rtc::ERR_INVALID_ARGUMENT;
}

int SetVolume(DeviceTarget& engine, DeviceKind kind, int volume) {
  // Both ends are included: 0 and 255 pass, -1 and 256 are refused without touching the engine.
  if (volume < 0 || volume > 255) return rtc::ERR_INVALID_ARGUMENT;
  engine.setVolume(kind, volume);
  return rtc::ERR_OK;
}

int GetVolume(DeviceTarget& engine, DeviceKind kind, int* volume) {
  if (!volume) return rtc::ERR_INVALID_ARGUMENT;
  *volume = engine.volume(kind);
  return rtc::ERR_OK;
}

}  // namespace

int DeviceCollection::getDevice(int index, char deviceName[rtc::MAX_DEVICE_ID_LENGTH],
                                char deviceId[rtc::MAX_DEVICE_ID_LENGTH]) {
  // A negative index would turn into a huge one in the cast below, so it is refused here.
  if (index < 0 || index >= getCount()) return rtc::ERR_INVALID_ARGUMENT;
  const DeviceEntry& device = devices_[static_cast<std::size_t>(index)];
  // The name is copied first, so deviceName may already be filled when the id is refused and the
  // call returns an error.
  return CopyText(device.name, deviceName) && CopyText(device.id, deviceId) ? rtc::ERR_OK : rtc::ERR_INVALID_ARGUMENT;
}

rtc::IDeviceCollection* AudioDeviceManager::enumeratePlaybackDevices() {
  // Each call builds a new collection from the engine's current list and hands it out as a raw
  // pointer; the manager keeps no hold on it.
  return new DeviceCollection(engine_.devices(DeviceKind::Speaker));
}
rtc::IDeviceCollection* AudioDeviceManager::enumerateRecordingDevices() {
  return new DeviceCollection(engine_.devices(DeviceKind::Microphone));
}
int AudioDeviceManager::setPlaybackDevice(const char id[rtc::MAX_DEVICE_ID_LENGTH]) {
  return Choose(engine_, DeviceKind::Speaker, id);
}
int AudioDeviceManager::getPlaybackDevice(char id[rtc::MAX_DEVICE_ID_LENGTH]) {
  return Current(engine_, DeviceKind::Speaker, id);
}
int AudioDeviceManager::setRecordingDevice(const char id[rtc::MAX_DEVICE_ID_LENGTH]) {
  return Choose(engine_, DeviceKind::Microphone, id);
}
int AudioDeviceManager::getRecordingDevice(char id[rtc::MAX_DEVICE_ID_LENGTH]) {
  return Current(engine_, DeviceKind::Microphone, id);
}
int AudioDeviceManager::setPlaybackDeviceVolume(int v) { return SetVolume(engine_, DeviceKind::Speaker, v); }
int AudioDeviceManager::getPlaybackDeviceVolume(int* v) { return GetVolume(engine_, DeviceKind::Speaker, v); }
int AudioDeviceManager::setRecordingDeviceVolume(int v) { return SetVolume(engine_, DeviceKind::Microphone, v); }
int AudioDeviceManager::getRecordingDeviceVolume(int* v) { return GetVolume(engine_, DeviceKind::Microphone, v); }
int AudioDeviceManager::startPlaybackDeviceTest(const char* path) { return engine_.startSpeakerTest(path); }
int AudioDeviceManager::stopPlaybackDeviceTest() { return engine_.stopSpeakerTest(); }
int AudioDeviceManager::startRecordingDeviceTest(int interval) { return engine_.startMicrophoneTest(interval); }
int AudioDeviceManager::stopRecordingDeviceTest() { return engine_.stopMicrophoneTest(); }

rtc::IDeviceCollection* VideoDeviceManager::enumerateVideoDevices() {
  return new DeviceCollection(engine_.devices(DeviceKind::Camera));
}
int VideoDeviceManager::setDevice(const char id[rtc::MAX_DEVICE_ID_LENGTH]) {
  return Choose(engine_, DeviceKind::Camera, id);
}
int VideoDeviceManager::getDevice(char id[rtc::MAX_DEVICE_ID_LENGTH]) {
  return Current(engine_, DeviceKind::Camera, id);
}

}  // namespace quelvo::sdk
