/*
 * Turns the comma-separated value into mute flags, matching case-sensitively after trimming, and
 * collects unknown words into one message.
 */
#include "app/start_state.h"

#include <sstream>

StartState ReadStartState(const char* startMuted, std::string& problem) {
  StartState state;
  if (!startMuted) return state;
  std::istringstream words(startMuted);
  for (std::string word; std::getline(words, word, ',');) {
    word.erase(0, word.find_first_not_of(" \t"));
    // For a blank word the erase above empties it, and here npos + 1 wraps to 0, so "camera, ,"
    // adds no problem.
    word.erase(word.find_last_not_of(" \t") + 1);
    if (word == "microphone")
      state.microphoneMuted = true;
    else if (word == "camera")
      state.cameraMuted = true;
    else if (!word.empty())
      problem += (problem.empty() ? "" : ", ") + ("\"" + word + "\"");
  }
  if (!problem.empty()) problem = "QUELVO_START_MUTED names " + problem + ": only microphone and camera are known";
  return state;
}
