// The live engine: real local media on GStreamer. Cameras, microphones and speakers come from
// GstDeviceMonitor (with synthetic ones where a kind has none); the preview runs a capture pipeline
// whose frames go through the capture observer to the local view. Control work and every callback run
// on the engine's own GLib main loop; frames come from GStreamer's streaming threads.
//
// Screen sharing replaces the camera with the X11 root window or one window. Calls happen in a
// Channel on the channel server named by QUELVO_SERVER; what is captured (after the capture observer)
// is what is sent.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "common/engine_base.h"
#include "common/speaker_levels.h"
#include "live/call/call.h"
#include "live/devices/device_catalogue.h"
#include "live/devices/device_tests.h"
#include "live/devices/local_video.h"
#include "live/loop/control_loop.h"
#include "quelvo/media.h"
#include "quelvo/rtc_engine.h"

namespace quelvo::live {

class LiveEngine final : public sdk::EngineBase, private CallHost, private CallMedia {
 public:
  LiveEngine();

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
  // Also tells the call: video that no view shows is not received.
  int setupRemoteVideo(const rtc::VideoCanvas& canvas) override;

  // sdk::ParameterTarget
  void setLocalAudioMuted(bool muted) override;
  void setLocalVideoSent(bool sent) override;
  void setRemoteAudioMuted(bool muted) override;
  bool startScreenCapture(unsigned window) override;
  void stopScreenCapture() override;
  void setVolumeIndication(int intervalMs) override;
  void setRemoteVideoMuted(bool muted) override;
  void setUserVolume(rtc::uid_t uid, int percent) override;

  // sdk::DeviceTarget
  std::vector<sdk::DeviceEntry> devices(sdk::DeviceKind kind) override;
  std::string currentDevice(sdk::DeviceKind kind) override;
  bool chooseDevice(sdk::DeviceKind kind, const std::string& id) override;
  int volume(sdk::DeviceKind kind) override;
  void setVolume(sdk::DeviceKind kind, int volume) override;
  int startMicrophoneTest(int intervalMs) override;
  int stopMicrophoneTest() override;
  int startSpeakerTest(const char* wavePath) override;
  int stopSpeakerTest() override;

 private:
  ~LiveEngine() override;

  // Calls the handler (on the control thread).
  template <typename F>
  void notify(F&& f) {
    if (auto* handler = handler_.load()) f(*handler);
  }

  // CallHost, on the control thread
  rtc::IRtcEngineEventHandler* handler() override { return handler_.load(); }
  Publisher::Settings publisherSettings() override;
  GstElement* createSpeaker() override;
  GstElement* createSpeakerMonitor() override;
  int playbackVolume() override { return volume(sdk::DeviceKind::Speaker); }
  int userVolume(rtc::uid_t uid) override;
  bool playbackMuted() override { return remoteAudioMuted_; }
  bool remoteVideoMuted() override { return remoteVideoMuted_; }
  bool remoteViewSet(rtc::uid_t uid) override { return canvases_.remote(uid).view != 0; }
  // CallMedia, on streaming threads
  bool remoteFrame(rtc::uid_t uid, media::IVideoFrameObserver::VideoFrame& frame) override;
  void recordedAudio(media::IAudioFrameObserver::AudioFrame& frame) override;
  void playedAudio(rtc::uid_t uid, media::IAudioFrameObserver::AudioFrame& frame) override;

  // On the control thread: the chosen device of a kind (the first one when none was chosen), and an
  // element for it, or for the first one there is when the chosen one is gone.
  std::string chosenDevice(sdk::DeviceKind kind);
  GstElement* createMicrophone();
  GstElement* createAudioDevice(sdk::DeviceKind kind);
  // On the control thread: captures while the preview is on or a call sends.
  void updateCapture();
  rtc::VideoProfileSize profileSize() const;
  int refuse(int code, const char* why);
  // Runs task on the control thread and waits; false (logged, task not run) from a media callback.
  bool control(const char* operation, const std::function<void()>& task);
  void refuseFromMediaThread(const char* operation);
  // On the control thread: (re)starts the capture pipeline from the current source.
  bool restartCapture();
  void onCapturedFrame(media::IVideoFrameObserver::VideoFrame& frame, std::int64_t captureTimeUs);
  // On the control thread: back to the camera, and the program is told why.
  void endScreenCapture(const std::string& why);

  ServerSettings serverSettings_;
  ControlLoop loop_;
  std::atomic<rtc::IRtcEngineEventHandler*> handler_{nullptr};

  // Touched on the control thread only.
  std::unique_ptr<DeviceCatalogue> catalogue_;
  std::unique_ptr<Call> call_;  // lives from the constructor to release(); capture threads push into it
  std::unique_ptr<VideoRoom> lastmileProbe_;
  std::string appId_;  // a credential: kept for deriving the channel's room, never written anywhere
  LocalVideo video_;
  MicrophoneTest microphoneTest_;
  SpeakerTest speakerTest_;
  std::map<sdk::DeviceKind, std::string> currentDevices_;
  std::map<rtc::uid_t, int> userVolumes_;  // per cent; a user without one plays at 100
  bool remoteVideoMuted_ = false;
  int profile_ = rtc::VIDEO_PROFILE_480P;
  bool swapProfile_ = false;
  std::atomic<bool> previewing_{false};
  unsigned statsTimer_ = 0;
  unsigned indicationTimer_ = 0;  // the volume indication's, while one is asked for
  unsigned sharedWindow_ = 0;     // 0: the camera
  unsigned watchdog_ = 0;

  // Fed on streaming threads.
  sdk::SpeakerLevels speakerLevels_;

  // Read on streaming threads.
  std::atomic<bool> appIdValid_{false};
  std::atomic<int> volumes_[2] = {200, 200};  // microphone, speaker
  std::atomic<bool> firstFrameReported_{false};
  std::atomic<int> framesThisSecond_{0};
  std::atomic<bool> localVideoSent_{true};
  std::atomic<bool> localAudioMuted_{false};
  std::atomic<bool> remoteAudioMuted_{false};
  std::atomic<long long> previewStartedUs_{0};
};

}  // namespace quelvo::live
