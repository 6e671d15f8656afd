/*
 * Runs a table of comma-separated values through ReadStartState and compares both mute flags and
 * the problem text.
 */
#include "app/start_state.h"

#include <gtest/gtest.h>

namespace {

TEST(StartStateTest, TheWordsOfTheListMuteWhatTheyName) {
  struct Case {
    const char* value;
    bool microphone, camera;
    const char* problem;
  };
  // An unknown word does not stop the reading: in the last row camera still mutes, while
  // Microphone is refused because case counts.
  const Case cases[] = {
      {nullptr, false, false, ""},
      {"", false, false, ""},
      {"microphone", true, false, ""},
      {" camera , microphone ", true, true, ""},
      {"camera,,", false, true, ""},
      {"speaker,camera,Microphone", false, true,
       "QUELVO_START_MUTED names \"speaker\", \"Microphone\": only microphone and camera are known"},
  };
  for (const Case& c : cases) {
    std::string problem;
    StartState state = ReadStartState(c.value, problem);
    // Streaming a null char pointer is undefined, hence the substitute.
    EXPECT_EQ(state.microphoneMuted, c.microphone) << (c.value ? c.value : "(unset)");
    EXPECT_EQ(state.cameraMuted, c.camera) << (c.value ? c.value : "(unset)");
    EXPECT_EQ(problem, c.problem);
  }
}

}  // namespace
