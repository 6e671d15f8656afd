// The device settings dialog's view of the engine's devices: CQVMicManager (microphones),
// CQVSpeakerManager (speakers) and CQVCameraManager (cameras). Each owns the engine manager and the
// snapshot of devices it obtained by Create, until Close; names and ids are wide texts here and UTF-8
// towards the engine. The microphone and speaker tests start only when the engine accepts them. UI
// thread only.
#pragma once

#include <QString>

#include "engine/test_sound_file.h"
#include "platform/win_types.h"
#include "quelvo/devices.h"
#include "quelvo/rtc_engine.h"

// What the three have in common: the manager, the snapshot, the device in use.
template <typename Manager>
class CQVDeviceManager {
 public:
  CQVDeviceManager(const CQVDeviceManager&) = delete;
  CQVDeviceManager& operator=(const CQVDeviceManager&) = delete;

  // Takes a new snapshot (closing the one before); true when the engine gave a manager and devices.
  bool Create(quelvo::rtc::IRtcEngine* engine);
  void Close();
  bool IsCreated() const { return collection_ != nullptr; }
  unsigned GetDeviceCount() const;
  // The device at index; false, with name and id untouched, when there is none or it cannot be read.
  bool GetDevice(unsigned index, QString& name, QString& id) const;
  QString GetCurDeviceID() const;
  // False when there is no manager, the id does not fit or the engine refuses it.
  bool SetCurDevice(const QString& id);

 protected:
  struct Calls {
    int interfaceId;
    quelvo::rtc::IDeviceCollection* (Manager::*enumerate)();
    int (Manager::*getCurrent)(char*);
    int (Manager::*setCurrent)(const char*);
  };
  explicit CQVDeviceManager(const Calls& calls) : calls_(calls) {}
  ~CQVDeviceManager() { Close(); }

  Manager* manager_ = nullptr;

 private:
  Calls calls_;
  quelvo::rtc::IDeviceCollection* collection_ = nullptr;
};

// Microphones and speakers: a volume and a test each.
class CQVSoundDeviceManager : public CQVDeviceManager<quelvo::rtc::IAudioDeviceManager> {
 public:
  // 0 to 255; 0 when the engine gives none.
  int GetDeviceVolume() const;
  bool SetDeviceVolume(int volume);
  bool IsTesting() const { return testing_; }

 protected:
  struct VolumeCalls {
    int (quelvo::rtc::IAudioDeviceManager::*get)(int*);
    int (quelvo::rtc::IAudioDeviceManager::*set)(int);
  };
  CQVSoundDeviceManager(const Calls& calls, const VolumeCalls& volume) : CQVDeviceManager(calls), volume_(volume) {}

  bool testing_ = false;

 private:
  VolumeCalls volume_;
};

class CQVMicManager : public CQVSoundDeviceManager {
 public:
  static constexpr int kIndicationIntervalMs = 1000;

  CQVMicManager();
  ~CQVMicManager();
  // Stops a running test first.
  void Close();
  // The microphone test: while it runs the engine reports the level about once a second, and every
  // engine event goes to window instead of the window that had them before. True when the test runs
  // (enable) or stopped (disable) as asked.
  bool TestAudioInputDevice(platform::HWND window, bool enable);
  // While the test runs: the window that had the engine's events before it.
  platform::HWND SavedTarget() const { return testing_ ? savedTarget_ : 0; }

 private:
  platform::HWND savedTarget_ = 0;
};

class CQVSpeakerManager : public CQVSoundDeviceManager {
 public:
  CQVSpeakerManager();
  ~CQVSpeakerManager();
  void Close();
  // The speaker test: the program's test sound, written to a file first (TestSoundPath), played on the
  // current speaker until stopped. True when it runs (enable) or stopped (disable) as asked.
  bool TestPlaybackDevice(bool enable);
  // Where the test sound was written last; empty before.
  QString TestSoundPath() const { return soundPath_; }

 private:
  TestSoundFile sound_;
  QString soundPath_;
};

class CQVCameraManager : public CQVDeviceManager<quelvo::rtc::IVideoDeviceManager> {
 public:
  CQVCameraManager();
};
