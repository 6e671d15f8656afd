// A remote user that went silent is received anew when its link most likely died: its states have
// stopped while the server answers us, and its media has stopped too, or its data has stayed away
// for long.
#include "live/call/remote_silence.h"

#include <gtest/gtest.h>

namespace {

using quelvo::live::kSilenceUs;
using quelvo::live::kSilenceWithMediaUs;
using quelvo::live::ReceiveAnew;
using quelvo::live::RemoteHeard;

constexpr std::int64_t kNow = 1'000'000'000, kSecond = 1'000'000;

TEST(RemoteSilenceTest, AUserIsReceivedAnewWhenItsLinkMostLikelyDied) {
  struct Case {
    const char* user;
    RemoteHeard heard;
    bool serverAnswers;
    bool anew;
  } cases[] = {
      {"never heard: nothing to have lost", {0, 0, 0}, true, false},
      {"states and media stopped", {kNow - kSilenceUs - kSecond, 0, 0}, true, true},
      {"states stopped, but the server does not answer us either", {kNow - kSilenceUs - kSecond, 0, 0}, false, false},
      {"states a little late", {kNow - kSilenceUs + kSecond, 0, 0}, true, false},
      {"states stopped, its media still comes: its data waits on a lossy link",
       {kNow - kSilenceUs - kSecond, kNow - kSecond, 0},
       true,
       false},
      {"its data away for long though its media comes",
       {kNow - kSilenceWithMediaUs - kSecond, kNow - kSecond, 0},
       true,
       true},
      {"its media stopped too, a while after its states",
       {kNow - kSilenceWithMediaUs, kNow - kSilenceUs - kSecond, 0},
       true,
       true},
      {"received anew a moment ago: its full time again",
       {kNow - 20 * kSecond, 0, kNow - kSilenceUs + kSecond},
       true,
       false},
      {"received anew, and silent since", {kNow - 20 * kSecond, 0, kNow - kSilenceUs - kSecond}, true, true},
      {"received anew, and its media comes on the new subscription",
       {kNow - 20 * kSecond, kNow - kSecond, kNow - kSilenceUs - kSecond},
       true,
       false},
  };
  for (const Case& c : cases) EXPECT_EQ(ReceiveAnew(c.heard, c.serverAnswers, kNow), c.anew) << c.user;
}

}  // namespace
