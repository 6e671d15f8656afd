// Device managers: the microphones, speakers and cameras the engine knows.
#pragma once

#include "quelvo/rtc_base.h"

namespace quelvo::rtc {

// A snapshot of the devices of one kind, taken when it was enumerated.
class IDeviceCollection {
 public:
  virtual int getCount() = 0;
  // Fills the UTF-8 name and id (each at most 127 bytes and a terminator). 0 = filled.
  virtual int getDevice(int index, char deviceName[MAX_DEVICE_ID_LENGTH], char deviceId[MAX_DEVICE_ID_LENGTH]) = 0;
  virtual void release() = 0;

 protected:
  virtual ~IDeviceCollection() = default;
};

class IAudioDeviceManager {
 public:
  virtual IDeviceCollection* enumeratePlaybackDevices() = 0;
  virtual IDeviceCollection* enumerateRecordingDevices() = 0;
  virtual int setPlaybackDevice(const char deviceId[MAX_DEVICE_ID_LENGTH]) = 0;
  virtual int getPlaybackDevice(char deviceId[MAX_DEVICE_ID_LENGTH]) = 0;
  virtual int setRecordingDevice(const char deviceId[MAX_DEVICE_ID_LENGTH]) = 0;
  virtual int getRecordingDevice(char deviceId[MAX_DEVICE_ID_LENGTH]) = 0;
  // Volumes are 0 to 255.
  virtual int setPlaybackDeviceVolume(int volume) = 0;
  virtual int getPlaybackDeviceVolume(int* volume) = 0;
  virtual int setRecordingDeviceVolume(int volume) = 0;
  virtual int getRecordingDeviceVolume(int* volume) = 0;
  // Plays a WAVE file on the current playback device until stopped.
  virtual int startPlaybackDeviceTest(const char* testAudioFilePath) = 0;
  virtual int stopPlaybackDeviceTest() = 0;
  // Reports the microphone level through onAudioVolumeIndication every indicationInterval ms.
  virtual int startRecordingDeviceTest(int indicationInterval) = 0;
  virtual int stopRecordingDeviceTest() = 0;
  virtual void release() = 0;

 protected:
  virtual ~IAudioDeviceManager() = default;
};

class IVideoDeviceManager {
 public:
  virtual IDeviceCollection* enumerateVideoDevices() = 0;
  virtual int setDevice(const char deviceId[MAX_DEVICE_ID_LENGTH]) = 0;
  virtual int getDevice(char deviceId[MAX_DEVICE_ID_LENGTH]) = 0;
  virtual void release() = 0;

 protected:
  virtual ~IVideoDeviceManager() = default;
};

}  // namespace quelvo::rtc
