// How the host wants the call to start, from the environment: QUELVO_START_MUTED names what is muted
// from the join on, "microphone", "camera" or both, separated by commas.
#pragma once

#include <string>

struct StartState {
  bool microphoneMuted = false;
  bool cameraMuted = false;
};

// The start state a QUELVO_START_MUTED value asks for (null: unset); a word it does not know is left
// out and named in problem.
StartState ReadStartState(const char* startMuted, std::string& problem);
