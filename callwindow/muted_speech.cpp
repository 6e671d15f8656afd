/*
 * Groups loud readings into stretches of muted speech and reports each stretch once.
 */
#include "callwindow/muted_speech.h"

#include "callwindow/remote_marks.h"

bool MutedSpeech::Level(unsigned volume, bool muted, std::int64_t nowMs) {
  bool paused = loudMs_ < 0 || nowMs - loudMs_ >= RemoteMarks::kSpeakingHoldMs;
  if (!muted || (volume < RemoteMarks::kSpeakingLevel && paused)) {
    startedMs_ = loudMs_ = -1;
    told_ = false;
    return false;
  }
  if (volume < RemoteMarks::kSpeakingLevel) return false;
  if (paused) startedMs_ = nowMs;
  loudMs_ = nowMs;
  // Loud at 0, 500 and 1000 ms: the third call returns true.
  if (told_ || nowMs - startedMs_ < kSpeechMs) return false;
  told_ = true;
  return true;
}
