// Whether the local user is speaking into a muted microphone: the microphone's level (the engine
// measures it before the mute) at the speaking level with no pause longer than the speaking hold,
// for a second. Told once for each such stretch of speech.
#pragma once

#include <cstdint>

class MutedSpeech {
 public:
  static constexpr std::int64_t kSpeechMs = 1000;

  // The microphone's level (0 to 255) at nowMs (any steady clock); true when the user should be told.
  bool Level(unsigned volume, bool muted, std::int64_t nowMs);

 private:
  std::int64_t startedMs_ = -1;  // when the stretch of speech began; -1: none
  std::int64_t loudMs_ = -1;     // its last loud level
  bool told_ = false;
};
