// The device managers shared by the engine backends: they check and convert what the program asks
// (ids in 128-byte buffers, volumes 0 to 255) and leave the devices themselves to a DeviceTarget.
#pragma once

#include <string>
#include <vector>

#include "quelvo/devices.h"

namespace quelvo::sdk {

enum class DeviceKind { Microphone, Speaker, Camera };

struct DeviceEntry {
  std::string name;  // UTF-8
  std::string id;    // UTF-8
};

// What an engine offers its device managers.
class DeviceTarget {
 public:
  virtual std::vector<DeviceEntry> devices(DeviceKind kind) = 0;
  virtual std::string currentDevice(DeviceKind kind) = 0;
  // False for an id the engine does not know, or a device it cannot switch to.
  virtual bool chooseDevice(DeviceKind kind, const std::string& id) = 0;
  virtual int volume(DeviceKind kind) = 0;
  virtual void setVolume(DeviceKind kind, int volume) = 0;  // 0 to 255, checked by the manager
  virtual int startMicrophoneTest(int intervalMs) = 0;
  virtual int stopMicrophoneTest() = 0;
  virtual int startSpeakerTest(const char* wavePath) = 0;
  virtual int stopSpeakerTest() = 0;

 protected:
  ~DeviceTarget() = default;
};

class DeviceCollection final : public rtc::IDeviceCollection {
 public:
  explicit DeviceCollection(std::vector<DeviceEntry> devices) : devices_(std::move(devices)) {}
  int getCount() override { return static_cast<int>(devices_.size()); }
  int getDevice(int index, char deviceName[rtc::MAX_DEVICE_ID_LENGTH],
                char deviceId[rtc::MAX_DEVICE_ID_LENGTH]) override;
  void release() override { delete this; }

 private:
  ~DeviceCollection() override = default;
  std::vector<DeviceEntry> devices_;
};

class AudioDeviceManager final : public rtc::IAudioDeviceManager {
 public:
  explicit AudioDeviceManager(DeviceTarget& engine) : engine_(engine) {}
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
  ~AudioDeviceManager() override = default;
  DeviceTarget& engine_;
};

class VideoDeviceManager final : public rtc::IVideoDeviceManager {
 public:
  explicit VideoDeviceManager(DeviceTarget& engine) : engine_(engine) {}
  rtc::IDeviceCollection* enumerateVideoDevices() override;
  int setDevice(const char deviceId[rtc::MAX_DEVICE_ID_LENGTH]) override;
  int getDevice(char deviceId[rtc::MAX_DEVICE_ID_LENGTH]) override;
  void release() override { delete this; }

 private:
  ~VideoDeviceManager() override = default;
  DeviceTarget& engine_;
};

}  // namespace quelvo::sdk
