// What the call window shows of each remote user's state, from the engine's events: a muted
// microphone, a camera that is off, media that stalled while the user stays in the call, and who is
// speaking.
#pragma once

#include <QString>
#include <cstdint>
#include <map>

#include "controls/video_wnd.h"
#include "quelvo/rtc_events.h"

class RemoteMarks {
 public:
  // Stats reports in a row with no frames before a user whose camera is on counts as stalled: one
  // report alone may fall between frames of a slow stream.
  static constexpr int kStalledReports = 2;
  // The engine's volume indication every kLevelsIntervalMs: a user is speaking while a level of
  // kSpeakingLevel (of 255, a peak of -22 dBFS) or more came within the last kSpeakingHoldMs, so that the outline does
  // not flicker between words.
  static constexpr int kLevelsIntervalMs = 200;
  static constexpr unsigned kSpeakingLevel = 20;
  static constexpr std::int64_t kSpeakingHoldMs = 600;

  void MicrophoneMuted(std::uint32_t uid, bool muted) { states_[uid].microphoneMuted = muted; }
  void CameraOff(std::uint32_t uid, bool off);
  void VideoReport(std::uint32_t uid, int frameRate);
  // Nobody is heard any more (the connection is lost).
  void Quiet();
  // An indication of the speakers' levels at nowMs (any steady clock).
  void Levels(const quelvo::rtc::AudioVolumeInfo* speakers, unsigned count, std::int64_t nowMs);
  void Forget(std::uint32_t uid) { states_.erase(uid); }
  // No remote video is received: every surface shows its user's placeholder.
  void NoVideo(bool on) { noVideo_ = on; }
  void Clear() { states_.clear(); }

  // The marks of the user's surface; stalled: the text shown instead of a frozen picture; name: the
  // host's name for the user (empty: none), which also stands for the uid while the camera is off.
  SurfaceMarks For(std::uint32_t uid, const QString& stalled, const QString& name = QString()) const;

 private:
  struct State {
    bool microphoneMuted = false;
    bool cameraOff = false;
    int reportsWithoutFrames = 0;
    std::int64_t loudMs = -1;  // when the user last spoke, by the indications' clock; -1: never
  };
  std::map<std::uint32_t, State> states_;
  std::int64_t levelsMs_ = 0;  // the last indication's time
  bool noVideo_ = false;
};
