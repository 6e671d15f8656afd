// The engine's callback interface and the statistics records it reports.
#pragma once

#include "quelvo/rtc_base.h"

namespace quelvo::rtc {

struct AudioVolumeInfo {
  uid_t uid;            // 0 is the local user
  unsigned int volume;  // 0 to 255
};

struct RtcStats {
  unsigned int duration;  // seconds in the channel
  unsigned int txBytes;
  unsigned int rxBytes;
  unsigned short txKBitRate;
  unsigned short rxKBitRate;
  unsigned int users;  // participants in the channel, the local user included
  double cpuAppUsage;
  double cpuTotalUsage;
};

struct LocalVideoStats {
  int sentBitrate;    // kbit/s
  int sentFrameRate;  // frames per second
};

struct RemoteVideoStats {
  uid_t uid;
  int delay;  // ms
  int width;
  int height;
  int receivedBitrate;    // kbit/s
  int receivedFrameRate;  // frames per second
};

// Called by the engine on its own threads. Texts, records and buffers are valid only during the call.
// Every callback has an empty default; a handler overrides what it uses.
class IRtcEngineEventHandler {
 public:
  virtual ~IRtcEngineEventHandler() = default;

  virtual void onJoinChannelSuccess(const char* channel, uid_t uid, int elapsed) {
    (void)channel, (void)uid, (void)elapsed;
  }
  virtual void onRejoinChannelSuccess(const char* channel, uid_t uid, int elapsed) {
    (void)channel, (void)uid, (void)elapsed;
  }
  virtual void onWarning(int warn, const char* msg) { (void)warn, (void)msg; }
  virtual void onError(int err, const char* msg) { (void)err, (void)msg; }
  virtual void onAudioQuality(uid_t uid, int quality, unsigned short delay, unsigned short lost) {
    (void)uid, (void)quality, (void)delay, (void)lost;
  }
  virtual void onAudioVolumeIndication(const AudioVolumeInfo* speakers, unsigned int speakerNumber, int totalVolume) {
    (void)speakers, (void)speakerNumber, (void)totalVolume;
  }
  virtual void onLeaveChannel(const RtcStats& stats) { (void)stats; }
  virtual void onRtcStats(const RtcStats& stats) { (void)stats; }
  virtual void onAudioDeviceStateChanged(const char* deviceId, int deviceType, int deviceState) {
    (void)deviceId, (void)deviceType, (void)deviceState;
  }
  // The speaker test's sound file has played to its end.
  virtual void onPlaybackTestFinished() {}
  virtual void onVideoDeviceStateChanged(const char* deviceId, int deviceType, int deviceState) {
    (void)deviceId, (void)deviceType, (void)deviceState;
  }
  virtual void onNetworkQuality(uid_t uid, int txQuality, int rxQuality) {
    (void)uid, (void)txQuality, (void)rxQuality;
  }
  virtual void onLastmileQuality(int quality) { (void)quality; }
  virtual void onFirstLocalVideoFrame(int width, int height, int elapsed) { (void)width, (void)height, (void)elapsed; }
  virtual void onFirstRemoteVideoDecoded(uid_t uid, int width, int height, int elapsed) {
    (void)uid, (void)width, (void)height, (void)elapsed;
  }
  virtual void onFirstRemoteVideoFrame(uid_t uid, int width, int height, int elapsed) {
    (void)uid, (void)width, (void)height, (void)elapsed;
  }
  virtual void onUserJoined(uid_t uid, int elapsed) { (void)uid, (void)elapsed; }
  virtual void onUserOffline(uid_t uid, int reason) { (void)uid, (void)reason; }
  virtual void onUserMuteAudio(uid_t uid, bool muted) { (void)uid, (void)muted; }
  virtual void onUserMuteVideo(uid_t uid, bool muted) { (void)uid, (void)muted; }
  virtual void onUserEnableVideo(uid_t uid, bool enabled) { (void)uid, (void)enabled; }
  virtual void onApiCallExecuted(const char* api, int error) { (void)api, (void)error; }
  virtual void onLocalVideoStats(const LocalVideoStats& stats) { (void)stats; }
  virtual void onRemoteVideoStats(const RemoteVideoStats& stats) { (void)stats; }
  virtual void onCameraReady() {}
  virtual void onVideoStopped() {}
  virtual void onConnectionLost() {}
  virtual void onConnectionInterrupted() {}
  virtual void onRefreshRecordingServiceStatus(int status) { (void)status; }
  virtual void onStreamMessage(uid_t uid, int streamId, const char* data, std::size_t length) {
    (void)uid, (void)streamId, (void)data, (void)length;
  }
  // A text this side sent on streamId did not reach user uid (missed texts, each reported once).
  virtual void onStreamMessageError(uid_t uid, int streamId, int code, int missed, int cached) {
    (void)uid, (void)streamId, (void)code, (void)missed, (void)cached;
  }
  // The engine is done with the oldest text this side sent on streamId that it had not settled yet:
  // it went out, or could not, and every user who missed it was reported by onStreamMessageError
  // before this call. Texts settle in the order they were sent.
  virtual void onStreamMessageSettled(int streamId) { (void)streamId; }
  // The media engine has started its devices.
  virtual void onMediaEngineReady() {}
  // The first media of the call has been sent.
  virtual void onMediaStarted() {}
};

}  // namespace quelvo::rtc
