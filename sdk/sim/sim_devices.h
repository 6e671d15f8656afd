// The simulated engine's devices: two microphones, two speakers and one camera, all generated.
#pragma once

#include <string>
#include <vector>

#include "quelvo/devices.h"

namespace quelvo::sim {

// Declared only: the managers here just keep a reference, and sim_devices.cpp includes the full
// class.
class SimEngine;

// The id is what callers select by; the name is for display.
struct SimDevice {
  std::string name;
  std::string id;
};

// A snapshot of one device list, valid independently of the manager that made it.
class SimDeviceCollection final : public rtc::IDeviceCollection {
 public:
  explicit SimDeviceCollection(std::vector<SimDevice> devices) : devices_(std::move(devices)) {}
  int getCount() override { return static_cast<int>(devices_.size()); }
  int getDevice(int index, char deviceName[rtc::MAX_DEVICE_ID_LENGTH],
                char deviceId[rtc::MAX_DEVICE_ID_LENGTH]) override;
  // Deletes the object, so it must have been created with new and must not be used afterwards.
  void release() override { delete this; }

 private:
  // Private, so that the object can be neither deleted directly nor put on the stack; release() is
  // the way out.
  ~SimDeviceCollection() override = default;
  std::vector<SimDevice> devices_;
};

// Its methods act on the engine's state, so two managers of the same engine see the same choices
// and volumes.
class SimAudioDeviceManager final : public rtc::IAudioDeviceManager {
 public:
  explicit SimAudioDeviceManager(SimEngine& engine) : engine_(engine) {}
  rtc::IDeviceCollection* enumeratePlaybackDevices() override;
  rtc::IDeviceCollection* enumerateRecordingDevices() override;
  int setPlaybackDevice(const char deviceId[rtc::MAX_DEVICE_ID_LENGTH]) override;
  int getPlaybackDevice(char deviceId[rtc::MAX_DEVICE_ID_LENGTH]) override;
  int setRecordingDevice(const char deviceId[rtc::MAX_DEVICE_ID_LENGTH]) override;
  int getRecordingDevice(char deviceId[rtc::MAX_DEVICE_ID_LENGTH]) override;
  int setPlaybackDeviceVolume(int volume) override;
  int getPlaybackDeviceVolume(int* volume) override;
  int setRecordingDeviceVolume(int volume) override;
  int getRecordingDeviceVolume(int* volume) override;
  int startPlaybackDeviceTest(const char* testAudioFilePath) override;
  int stopPlaybackDeviceTest() override;
  int startRecordingDeviceTest(int indicationInterval) override;
  int stopRecordingDeviceTest() override;
  void release() override { delete this; }

 private:
  ~SimAudioDeviceManager() override = default;
  // Not owned: the engine must outlive the manager.
  SimEngine& engine_;
};

// The camera's counterpart of the audio manager, with the same ownership: it ends through
// release() and must not outlive the engine.
class SimVideoDeviceManager final : public rtc::IVideoDeviceManager {
 public:
  explicit SimVideoDeviceManager(SimEngine& engine) : engine_(engine) {}
  rtc::IDeviceCollection* enumerateVideoDevices() override;
  int setDevice(const char deviceId[rtc::MAX_DEVICE_ID_LENGTH]) override;
  int getDevice(char deviceId[rtc::MAX_DEVICE_ID_LENGTH]) override;
  void release() override { delete this; }

 private:
  ~SimVideoDeviceManager() override = default;
  SimEngine& engine_;
};

}  // namespace quelvo::sim
