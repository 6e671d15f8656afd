/*
 * Gives RemoteMarks lists of speakers' levels at chosen times in milliseconds and checks which
 * users are marked as speaking or muted.
 */
#include "callwindow/remote_marks.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using quelvo::rtc::AudioVolumeInfo;

void Levels(RemoteMarks& marks, std::vector<AudioVolumeInfo> speakers, std::int64_t atMs) {
  marks.Levels(speakers.data(), static_cast<unsigned>(speakers.size()), atMs);
}

TEST(RemoteMarksTest, ASpeakerIsOutlinedUntilQuietForTheHold) {
  RemoteMarks marks;
  Levels(marks, {{7, 120}, {9, RemoteMarks::kSpeakingLevel - 1}}, 1000);
  EXPECT_TRUE(marks.For(7, "").speaking);
  EXPECT_FALSE(marks.For(9, "").speaking) << "below the speaking level";
  // The hold runs from the last loud level, at 1000, so a level of 0 one millisecond before its
  // end changes nothing.
  Levels(marks, {{7, 0}}, 1000 + RemoteMarks::kSpeakingHoldMs - 1);
  EXPECT_TRUE(marks.For(7, "").speaking) << "held between words";
  // The user is missing from this list altogether, and the mark must still end.
  Levels(marks, {}, 1000 + RemoteMarks::kSpeakingHoldMs);
  EXPECT_FALSE(marks.For(7, "").speaking) << "quiet for the whole hold";
  // Loud again, so that muting has a running mark to override.
  Levels(marks, {{7, 200}}, 5000);
  marks.MicrophoneMuted(7, true);
  EXPECT_FALSE(marks.For(7, "").speaking) << "a muted microphone is heard by nobody";
  EXPECT_TRUE(marks.For(7, "").microphoneMuted);
  Levels(marks, {{0, 255}}, 6000);
  EXPECT_EQ(marks.For(0, ""), SurfaceMarks{}) << "the local user has no surface of marks";
}

}  // namespace
