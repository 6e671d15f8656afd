#include "live/loop/liveness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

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

// A guarded callable passes its arguments on while the owner is what it was, and does nothing after
// the owner renewed or is gone.
TEST(LivenessTest, AGuardedCallableDoesNothingOnceItsOwnerRenewedOrIsGone) {
  auto liveness = std::make_unique<Liveness>();
  std::vector<std::string> heard;
  auto hear = [&heard](const std::string& text, int times) {
    for (int i = 0; i < times; ++i) heard.push_back(text);
  };
  auto before = liveness->guard(hear);
  before("now", 2);
  liveness->renew();
  before("after the renewal", 1);
  auto after = liveness->guard(hear);
  after("renewed", 1);
  liveness.reset();
  after("after the owner went", 1);
  EXPECT_EQ(heard, (std::vector<std::string>{"now", "now", "renewed"}));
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
