// The simulated engine: a complete engine backend without network or devices.
//
// Remote users come from a scenario file (QUELVO_SIM_SCENARIO); the local camera is a generated test
// pattern. Every callback and every frame comes from the engine's own scheduler thread.
#pragma once

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/engine_base.h"
#include "frame_painter.h"
#include "quelvo/devices.h"
#include "quelvo/media.h"
#include "quelvo/rtc_engine.h"
#include "scenario.h"
#include "scheduler.h"

namespace quelvo::sim {

class SimEngine final : public sdk::EngineBase {
 public:
  SimEngine();

  void release() override;
  int initialize(const rtc::RtcEngineContext& context) override;
  int enableLastmileTest() override;
  int setVideoProfile(int profile, bool swapWidthAndHeight) override;
  int startPreview() override;
  int stopPreview() override;
  int joinChannel(const char* channelKey, const char* channelName, const char* info, rtc::uid_t uid) override;
  int leaveChannel() override;
  int createDataStream(int* streamId, bool reliable, bool ordered) override;
  int sendStreamMessage(int streamId, const char* data, std::size_t length) override;

  // Used by the parameter interface.
  void setLocalAudioMuted(bool muted) override;
  void setLocalVideoSent(bool sent) override;
  void setRemoteAudioMuted(bool muted) override;
  bool startScreenCapture(unsigned window) override;
  void stopScreenCapture() override;
  void setVolumeIndication(int intervalMs) override;
  void setRemoteVideoMuted(bool muted) override;
  void setUserVolume(rtc::uid_t uid, int percent) override;

  // Used by the device managers: two microphones, two speakers and one camera, all generated.
  std::vector<sdk::DeviceEntry> devices(sdk::DeviceKind kind) override;
  std::string currentDevice(sdk::DeviceKind kind) override;
  bool chooseDevice(sdk::DeviceKind kind, const std::string& id) override;
  int volume(sdk::DeviceKind kind) override;
  void setVolume(sdk::DeviceKind kind, int volume) override;
  int startMicrophoneTest(int intervalMs) override;
  int stopMicrophoneTest() override;
  int startSpeakerTest(const char* path) override;
  int stopSpeakerTest() override;

  // Used by the media engine.
  void setAudioObserver(media::IAudioFrameObserver* observer) override;

 private:
  ~SimEngine() override = default;

  enum class ChannelState { Idle, Joining, Joined, Lost };
  struct RemoteUser {
    bool present = false;
    bool videoOn = false;
    bool audioMuted = false;
    bool videoMuted = false;
    int level = 0;  // how loud the user speaks, 0 to 255
    int width = 0, height = 0, fps = 15;
    unsigned videoRun = 0;  // a new number for every start of the video: old frame loops end
    bool decodedReported = false;
    bool renderedReported = false;
    unsigned frameIndex = 0;
    unsigned framesThisSecond = 0;
    std::shared_ptr<I420Buffer> picture;
  };
  using Clock = Scheduler::Clock;

  // Calls the handler on the scheduler thread (the caller must not hold the lock).
  template <typename F>
  void notify(F&& f) {
    rtc::IRtcEngineEventHandler* handler;
    {
      std::lock_guard lock(mutex_);
      handler = handler_;
    }
    if (handler) f(*handler);
  }
  int refuse(int code, const char* why);
  int elapsedMs(Clock::time_point since) const;

  void completeJoin(unsigned run);
  void playScenarioEvent(unsigned run, const ScenarioEvent& event);
  void playConnectionEvent(unsigned run, bool drop);
  void startUserVideo(unsigned run, const ScenarioEvent& event);
  void remoteFrameTick(rtc::uid_t uid, unsigned videoRun);
  void localFrameTick(unsigned run);
  void statisticsTick(unsigned run);
  void audioTick();
  void microphoneLevelTick(unsigned run, int intervalMs);
  void indicationTick(unsigned run, int intervalMs);

  mutable std::mutex mutex_;
  rtc::IRtcEngineEventHandler* handler_ = nullptr;
  bool appIdValid_ = false;
  int profile_ = rtc::VIDEO_PROFILE_480P;
  bool swapProfile_ = false;
  bool previewing_ = false;
  unsigned previewRun_ = 0;
  Clock::time_point previewStarted_;
  bool firstLocalFrameReported_ = false;
  bool sharing_ = false;
  ChannelState channelState_ = ChannelState::Idle;
  std::string channel_;
  rtc::uid_t localUid_ = 0;
  unsigned channelRun_ = 0;  // a new number for every join and leave: old scenario tasks end
  Clock::time_point joinStarted_;
  std::map<rtc::uid_t, RemoteUser> users_;
  bool localAudioMuted_ = false;
  bool localVideoSent_ = true;
  bool remoteAudioMuted_ = false;
  bool remoteVideoMuted_ = false;
  int nextStreamId_ = 1;
  std::map<sdk::DeviceKind, std::string> currentDevices_;
  std::map<sdk::DeviceKind, int> volumes_{{sdk::DeviceKind::Microphone, 200}, {sdk::DeviceKind::Speaker, 200}};
  bool microphoneTesting_ = false;
  unsigned microphoneRun_ = 0;
  unsigned indicationRun_ = 0;  // a new number for every change of the volume indication
  bool speakerTesting_ = false;
  bool audioTicking_ = false;
  // Touched only on the scheduler thread.
  std::unique_ptr<I420Buffer> localPicture_;
  unsigned localFrameIndex_ = 0;
  unsigned long audioSampleIndex_ = 0;
  Scheduler scheduler_;  // last: its thread ends before the state above is destroyed
};

}  // namespace quelvo::sim
