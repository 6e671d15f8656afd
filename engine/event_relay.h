// CQVEngineEventHandler: takes the engine's callbacks on the engine's threads and hands each one to the
// target window as a posted message with a copy of its data. It does nothing else: no lock, no wait,
// no window touched but by posting.
#pragma once

#include <atomic>
#include <memory>

#include "engine/engine_messages.h"
#include "platform/win_types.h"
#include "quelvo/rtc_events.h"

class CQVEngineEventHandler : public quelvo::rtc::IRtcEngineEventHandler {
 public:
  using uid_t = quelvo::rtc::uid_t;

  ~CQVEngineEventHandler() override = default;

  // The window that receives the events; 0 stops relaying. UI thread only.
  void SetMsgReceiver(platform::HWND window) { target_.store(window); }
  platform::HWND GetMsgReceiver() const { return target_.load(); }

  void onJoinChannelSuccess(const char* channel, uid_t uid, int elapsed) override;
  void onRejoinChannelSuccess(const char* channel, uid_t uid, int elapsed) override;
  void onWarning(int warn, const char* msg) override;
  void onError(int err, const char* msg) override;
  void onAudioQuality(uid_t uid, int quality, unsigned short delay, unsigned short lost) override;
  void onAudioVolumeIndication(const quelvo::rtc::AudioVolumeInfo* speakers, unsigned int speakerNumber,
                               int totalVolume) override;
  void onLeaveChannel(const quelvo::rtc::RtcStats& stats) override;
  void onRtcStats(const quelvo::rtc::RtcStats& stats) override;
  void onAudioDeviceStateChanged(const char* deviceId, int deviceType, int deviceState) override;
  void onVideoDeviceStateChanged(const char* deviceId, int deviceType, int deviceState) override;
  void onLastmileQuality(int quality) override;
  void onFirstLocalVideoFrame(int width, int height, int elapsed) override;
  void onFirstRemoteVideoDecoded(uid_t uid, int width, int height, int elapsed) override;
  void onFirstRemoteVideoFrame(uid_t uid, int width, int height, int elapsed) override;
  void onUserJoined(uid_t uid, int elapsed) override;
  void onUserOffline(uid_t uid, int reason) override;
  void onUserMuteAudio(uid_t uid, bool muted) override;
  void onUserMuteVideo(uid_t uid, bool muted) override;
  void onApiCallExecuted(const char* api, int error) override;
  void onLocalVideoStats(const quelvo::rtc::LocalVideoStats& stats) override;
  void onRemoteVideoStats(const quelvo::rtc::RemoteVideoStats& stats) override;
  void onCameraReady() override;
  void onVideoStopped() override;
  void onConnectionLost() override;
  void onConnectionInterrupted() override;
  void onRefreshRecordingServiceStatus(int status) override;
  void onStreamMessage(uid_t uid, int streamId, const char* data, std::size_t length) override;
  void onStreamMessageError(uid_t uid, int streamId, int code, int missed, int cached) override;
  void onStreamMessageSettled(int streamId) override;

 private:
  // Makes the record and posts it to the target; when nobody takes it, it is freed here. Nothing
  // thrown (an allocation failure) reaches the engine: the event is dropped with a line on stderr.
  template <typename MakeRecord>
  void Relay(const char* event, MakeRecord makeRecord);
  void RelayWithoutRecord(const char* event, platform::UINT message);

  std::atomic<platform::HWND> target_{0};
};
