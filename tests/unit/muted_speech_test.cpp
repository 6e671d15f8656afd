/*
 * Feeds a sequence of microphone levels with made-up times to one detector and checks at which of
 * them the user is told of speaking while muted.
 */
#include "callwindow/muted_speech.h"

#include <gtest/gtest.h>

#include "callwindow/remote_marks.h"

namespace {

// Both lie well away from the speaking level, so the exact bound plays no part here.
constexpr unsigned kLoud = RemoteMarks::kSpeakingLevel + 30, kQuiet = 2;

// Levels every 200 ms from fromMs up to toMs: the times at which the user was to be told.
std::vector<std::int64_t> Told(MutedSpeech& speech, unsigned volume, bool muted, std::int64_t fromMs,
                               std::int64_t toMs) {
  std::vector<std::int64_t> told;
  // The detector is shared by all the calls of the test, so their times must go on rising.
  for (std::int64_t t = fromMs; t <= toMs; t += 200)
    if (speech.Level(volume, muted, t)) told.push_back(t);
  return told;
}

TEST(MutedSpeechTest, ASecondOfSpeechIntoAMutedMicrophoneIsToldOncePerStretch) {
  MutedSpeech speech;
  EXPECT_EQ(Told(speech, kLoud, true, 0, 2000), std::vector<std::int64_t>{1000}) << "after a second, once";
  EXPECT_TRUE(Told(speech, kQuiet, true, 2200, 2400).empty()) << "a pause shorter than the hold";
  EXPECT_TRUE(Told(speech, kLoud, true, 2600, 3000).empty()) << "is the same stretch of speech";
  EXPECT_TRUE(Told(speech, kQuiet, true, 3200, 4000).empty());
  // The last loud level was at 3000, so 1200 ms passed, against 600 ms at the shorter pause; the
  // second counts anew from 4200.
  EXPECT_EQ(Told(speech, kLoud, true, 4200, 5400), std::vector<std::int64_t>{5200}) << "a new stretch";
  EXPECT_TRUE(Told(speech, kLoud, false, 6000, 9000).empty()) << "not muted: nothing to tell";
  EXPECT_TRUE(Told(speech, kQuiet, true, 9200, 12000).empty()) << "quiet: nothing to tell";
}

}  // namespace
