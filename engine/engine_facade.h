// CQVEngineObject: the process-wide facade over the engine. It owns the one engine of the process,
// initialises it, chooses the window that receives engine events, and carries the in-call switches
// (microphone, camera, remote audio, screen sharing), each of which changes only when the engine
// accepts the request. UI thread only.
#pragma once

#include <QString>
#include <map>

#include "engine/event_relay.h"
#include "platform/win_types.h"
#include "quelvo/rtc_engine.h"

class CQVEngineObject {
 public:
  // The facade, created on first use; with an application id, also initialises the engine with it.
  static CQVEngineObject* GetEngineObject();
  static CQVEngineObject* GetEngineObject(const QString& appId);
  // The engine, created with the SDK's factory on first use; nullptr when no backend is available.
  static quelvo::rtc::IRtcEngine* GetEngine();
  // The process-wide event handler that the engine is initialised with.
  static CQVEngineEventHandler& GetEventHandler();
  // Tests: makes engine the process's engine and starts again with a fresh facade.
  static void ReplaceEngineForTesting(quelvo::rtc::IRtcEngine* engine);

  void SetMsgHandlerWnd(platform::HWND window);
  platform::HWND GetMsgHandlerWnd() const;

  bool SetLogFilePath();
  bool EnableVideo();
  bool JoinChannel(const QString& channel, unsigned int uid);

  bool MuteLocalAudio(bool mute);
  bool IsLocalAudioMuted() const { return localAudioMuted_; }
  bool MuteLocalVideo(bool mute);
  bool IsLocalVideoMuted() const { return localVideoMuted_; }
  bool MuteAllRemoteAudio(bool mute);
  bool IsAllRemoteAudioMuted() const { return allRemoteAudioMuted_; }
  // No remote video is received (paused at the server), for a poor link.
  bool MuteAllRemoteVideo(bool mute);
  bool IsAllRemoteVideoMuted() const { return allRemoteVideoMuted_; }
  // Shares window (the desktop window: the whole screen), or stops sharing.
  bool EnableScreenCapture(platform::HWND window, bool enable);
  bool IsScreenCaptureEnabled() const { return screenCaptureEnabled_; }

  // Who is speaking: the engine's volume indication every intervalMs for the call (0: none). The
  // microphone test sets an interval of its own while it runs and then gives this one back.
  bool SetSpeakerLevelsInterval(int intervalMs);
  bool RestoreSpeakerLevelsInterval() { return SetSpeakerLevelsInterval(speakerLevelsMs_); }

  // A remote user's own playback volume, 0 to 200 per cent (100 until set); muting every remote user
  // leaves it as it is.
  bool SetUserVolume(unsigned int uid, int percent);
  int UserVolume(unsigned int uid) const;

  void LocalVideoPreview(platform::HWND view, bool enable);
  int CreateMessageStream();
  bool SendChatMessage(int streamId, const QString& text);
  // Writes the program's WAVE resource id to path, replacing the file; true when every byte was written.
  static bool ExtractWaveResource(int resourceId, const QString& path);

  // A parameter text printed into 512 bytes (longer output is cut at 511 characters).
  bool SetParametersFormatted(const char* format, ...) __attribute__((format(printf, 2, 3)));
  bool SetObjectFormatted(const char* key, const char* format, ...) __attribute__((format(printf, 3, 4)));

 private:
  CQVEngineObject() = default;
  // Runs call on the engine's parameter interface; false when there is none or the engine refuses.
  template <typename Call>
  bool WithParameters(Call call);
  bool SetSwitch(bool& flag, bool value, bool accepted);

  bool localAudioMuted_ = false;
  bool localVideoMuted_ = false;
  bool allRemoteAudioMuted_ = false;
  bool allRemoteVideoMuted_ = false;
  bool screenCaptureEnabled_ = false;
  int speakerLevelsMs_ = 0;
  std::map<unsigned int, int> userVolumes_;
};

// The engine log beside the executable: its folder with the file name, forward slashes only.
QString LogFilePathBeside(const QString& executablePath);
