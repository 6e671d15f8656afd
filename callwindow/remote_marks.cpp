/*
 * Engine events update a state per uid, and For turns that state into a surface's marks on demand.
 * Speaking is measured against the last Levels call, not the current time.
 */
#include "callwindow/remote_marks.h"

void RemoteMarks::CameraOff(std::uint32_t uid, bool off) {
  State& state = states_[uid];
  state.cameraOff = off;
  // A camera turned on again starts without frames: that is no stall.
  state.reportsWithoutFrames = 0;
}

void RemoteMarks::VideoReport(std::uint32_t uid, int frameRate) {
  State& state = states_[uid];
  state.reportsWithoutFrames = frameRate > 0 ? 0 : state.reportsWithoutFrames + 1;
}

void RemoteMarks::Levels(const quelvo::rtc::AudioVolumeInfo* speakers, unsigned count, std::int64_t nowMs) {
  // Taken even when count is 0, so that silence ages earlier loud times past the hold.
  levelsMs_ = nowMs;
  for (unsigned i = 0; i < count; ++i)
    if (speakers[i].uid != 0 && speakers[i].volume >= kSpeakingLevel) states_[speakers[i].uid].loudMs = nowMs;
}

void RemoteMarks::Quiet() {
  for (auto& [uid, state] : states_) state.loudMs = -1;
}

SurfaceMarks RemoteMarks::For(std::uint32_t uid, const QString& stalled, const QString& name) const {
  SurfaceMarks marks;
  if (uid == 0) return marks;
  marks.name = name;
  const QString who = name.isEmpty() ? QString::number(uid) : name;
  if (noVideo_) marks.insteadOfPicture = who;
  auto found = states_.find(uid);
  if (found == states_.end()) return marks;
  const State& state = found->second;
  marks.microphoneMuted = state.microphoneMuted;
  // Last loud at 1000 ms: still speaking for an indication at 1400, no longer at 1600.
  marks.speaking = !state.microphoneMuted && state.loudMs >= 0 && levelsMs_ - state.loudMs < kSpeakingHoldMs;
  // Tested before the stall, since a camera that is off may also report no frames.
  if (state.cameraOff || noVideo_)
    marks.insteadOfPicture = who;
  else if (state.reportsWithoutFrames >= kStalledReports)
    marks.insteadOfPicture = stalled;
  return marks;
}
