// What the call window shows of each remote user's state, from the engine's events: a muted
// microphone, a camera that is off, media that stalled while the user stays in the call.
#pragma once

#include <QString>
#include <cstdint>
#include <map>

#include "controls/video_wnd.h"

class RemoteMarks {
 public:
  // Stats reports in a row with no frames before a user whose camera is on counts as stalled: one
  // report alone may fall between frames of a slow stream.
  static constexpr int kStalledReports = 2;

  void MicrophoneMuted(std::uint32_t uid, bool muted) { states_[uid].microphoneMuted = muted; }
  void CameraOff(std::uint32_t uid, bool off);
  void VideoReport(std::uint32_t uid, int frameRate);
  void Forget(std::uint32_t uid) { states_.erase(uid); }
  void Clear() { states_.clear(); }

  // The marks of the user's surface; stalled: the text shown instead of a frozen picture.
  SurfaceMarks For(std::uint32_t uid, const QString& stalled) const;

 private:
  struct State {
    bool microphoneMuted = false;
    bool cameraOff = false;
    int reportsWithoutFrames = 0;
  };
  std::map<std::uint32_t, State> states_;
};
