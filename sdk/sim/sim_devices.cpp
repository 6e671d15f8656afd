/*
 * Answers the device calls of the simulated engine from three fixed lists. The managers hold no
 * state of their own: choices and volumes live in the engine's SimDeviceState, reached through
 * withDevices, and the device tests are passed on to the engine. The small helpers check the
 * arguments and turn the outcome into an error code, so that each manager method only names the
 * list and the field it works on.
 */
#include "sim_devices.h"

#include <algorithm>
#include <cstring>

#include "sim_engine.h"

namespace quelvo::sim {
namespace {

// SimEngine::devices() returns the same names and ids from its own lists, so a change to these
// three lists has to be made there too.
const std::vector<SimDevice> kMicrophones = {{"Simulated microphone", "sim-mic-0"},
                                             {"Simulated headset microphone", "sim-mic-1"}};
const std::vector<SimDevice> kSpeakers = {{"Simulated speakers", "sim-speaker-0"},
                                          {"Simulated headphones", "sim-speaker-1"}};
const std::vector<SimDevice> kCameras = {{"Simulated camera", "sim-camera-0"}};

// The text needs room for its closing zero, so one of exactly MAX_DEVICE_ID_LENGTH characters is
// refused. A refused text leaves target unchanged.
bool copyText(const std::string& text, char target[rtc::MAX_DEVICE_ID_LENGTH]) {
  if (!target || text.size() >= rtc::MAX_DEVICE_ID_LENGTH) return false;
  std::memcpy(target, text.c_str(), text.size() + 1);
  return true;
}

// Selects by id, not by name. An unknown or null id leaves the current choice as it was.
int choose(const std::vector<SimDevice>& known, const char* id, std::string& current) {
  if (!id) return rtc::ERR_INVALID_ARGUMENT;
  bool found = std::any_of(known.begin(), known.end(), [&](const SimDevice& d) { return d.id == id; });
  if (!found) return rtc::ERR_INVALID_ARGUMENT;
  current = id;
  return rtc::ERR_OK;
}

// Volumes run from 0 to 255, both included; others are refused, not clamped.
int setVolume(int volume, int& target) {
  if (volume < 0 || volume > 255) return rtc::ERR_INVALID_ARGUMENT;
  target = volume;
  return rtc::ERR_OK;
}

int getValue(int* out, int value) {
  if (!out) return rtc::ERR_INVALID_ARGUMENT;
  *out = value;
  return rtc::ERR_OK;
}

}  // namespace

int SimDeviceCollection::getDevice(int index, char deviceName[rtc::MAX_DEVICE_ID_LENGTH],
                                   char deviceId[rtc::MAX_DEVICE_ID_LENGTH]) {
  // Checked before the cast, as a negative index would become a huge one.
  if (index < 0 || index >= getCount()) return rtc::ERR_INVALID_ARGUMENT;
  const SimDevice& device = devices_[static_cast<std::size_t>(index)];
  // The name is copied first, so it may already be written when the id is refused.
  return copyText(device.name, deviceName) && copyText(device.id, deviceId) ? rtc::ERR_OK : rtc::ERR_INVALID_ARGUMENT;
}

// Each call creates a new collection with its own copy of the list; the caller ends it with
// release().
rtc::IDeviceCollection* SimAudioDeviceManager::enumeratePlaybackDevices() { return new SimDeviceCollection(kSpeakers); }
rtc::IDeviceCollection* SimAudioDeviceManager::enumerateRecordingDevices() {
  return new SimDeviceCollection(kMicrophones);
}

// The id is looked up among the speakers only, so a microphone's id is refused here.
int SimAudioDeviceManager::setPlaybackDevice(const char deviceId[rtc::MAX_DEVICE_ID_LENGTH]) {
  return engine_.withDevices([&](SimDeviceState& d) { return choose(kSpeakers, deviceId, d.playbackId); });
}
// Gives the id alone; the name has to be found through the collection.
int SimAudioDeviceManager::getPlaybackDevice(char deviceId[rtc::MAX_DEVICE_ID_LENGTH]) {
  return engine_.withDevices(
      [&](SimDeviceState& d) { return copyText(d.playbackId, deviceId) ? rtc::ERR_OK : rtc::ERR_INVALID_ARGUMENT; });
}
int SimAudioDeviceManager::setRecordingDevice(const char deviceId[rtc::MAX_DEVICE_ID_LENGTH]) {
  return engine_.withDevices([&](SimDeviceState& d) { return choose(kMicrophones, deviceId, d.recordingId); });
}
int SimAudioDeviceManager::getRecordingDevice(char deviceId[rtc::MAX_DEVICE_ID_LENGTH]) {
  return engine_.withDevices(
      [&](SimDeviceState& d) { return copyText(d.recordingId, deviceId) ? rtc::ERR_OK : rtc::ERR_INVALID_ARGUMENT; });
}
int SimAudioDeviceManager::setPlaybackDeviceVolume(int volume) {
  return engine_.withDevices([&](SimDeviceState& d) { return setVolume(volume, d.playbackVolume); });
}
int SimAudioDeviceManager::getPlaybackDeviceVolume(int* volume) {
  return engine_.withDevices([&](SimDeviceState& d) { return getValue(volume, d.playbackVolume); });
}
int SimAudioDeviceManager::setRecordingDeviceVolume(int volume) {
  return engine_.withDevices([&](SimDeviceState& d) { return setVolume(volume, d.recordingVolume); });
}
int SimAudioDeviceManager::getRecordingDeviceVolume(int* volume) {
  return engine_.withDevices([&](SimDeviceState& d) { return getValue(volume, d.recordingVolume); });
}
// The tests are the engine's business, because a running microphone test also changes which volume
// indications it sends.
int SimAudioDeviceManager::startPlaybackDeviceTest(const char* path) { return engine_.startSpeakerTest(path); }
int SimAudioDeviceManager::stopPlaybackDeviceTest() { return engine_.stopSpeakerTest(); }
int SimAudioDeviceManager::startRecordingDeviceTest(int interval) { return engine_.startMicrophoneTest(interval); }
int SimAudioDeviceManager::stopRecordingDeviceTest() { return engine_.stopMicrophoneTest(); }

rtc::IDeviceCollection* SimVideoDeviceManager::enumerateVideoDevices() { return new SimDeviceCollection(kCameras); }
// One camera is known, so only its id is accepted.
int SimVideoDeviceManager::setDevice(const char deviceId[rtc::MAX_DEVICE_ID_LENGTH]) {
  return engine_.withDevices([&](SimDeviceState& d) { return choose(kCameras, deviceId, d.cameraId); });
}
int SimVideoDeviceManager::getDevice(char deviceId[rtc::MAX_DEVICE_ID_LENGTH]) {
  return engine_.withDevices(
      [&](SimDeviceState& d) { return copyText(d.cameraId, deviceId) ? rtc::ERR_OK : rtc::ERR_INVALID_ARGUMENT; });
}

}  // namespace quelvo::sim
