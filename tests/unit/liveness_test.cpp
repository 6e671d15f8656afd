#include "live/loop/liveness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace {

using quelvo::live::Liveness;

TEST(LivenessTest, RenewEndsEveryWitnessGivenOutBeforeAndNoneAfter) {
  Liveness liveness;
  Liveness::Witness before = liveness.witness();
  EXPECT_TRUE(before.alive());
  liveness.renew();
  Liveness::Witness after = liveness.witness();
  EXPECT_FALSE(before.alive());
  EXPECT_TRUE(after.alive());
}

TEST(LivenessTest, DestroyingTheOwnerEndsItsWitnesses) {
  auto liveness = std::make_unique<Liveness>();
  Liveness::Witness witness = liveness->witness();
  liveness.reset();
  EXPECT_FALSE(witness.alive());
}

// Streaming threads take and check witnesses while the owner renews: every witness taken after the
// last renewal is alive, and none of the earlier ones are (run under the sanitizers for the races).
TEST(LivenessTest, WitnessesTakenOnOtherThreadsWhileTheOwnerRenews) {
  Liveness liveness;
  std::atomic<bool> stop{false};
  std::atomic<int> taken{0};
  std::thread streaming([&] {
    while (!stop) {
      Liveness::Witness witness = liveness.witness();
      (void)witness.alive();
      ++taken;
    }
  });
  Liveness::Witness old = liveness.witness();
  for (int i = 0; i < 1000 || taken < 1000; ++i) liveness.renew();
  stop = true;
  streaming.join();
  EXPECT_FALSE(old.alive());
  EXPECT_TRUE(liveness.witness().alive());
}

}  // namespace
