/*
 * Checks that stopping a ControlLoop drops queued tasks but lets a running one finish, both from a
 * task on the loop and from another thread. Promises fix the order of events between the threads.
 */
#include "live/loop/control_loop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>

namespace {

using quelvo::live::ControlLoop;

TEST(ControlLoopTest, NoTaskRunsAfterStopNotEvenOneQueuedBeside) {
  std::atomic<bool> ranAfterStop{false};
  std::promise<void> go, stopped;
  {
    ControlLoop loop;
    // Held until both tasks below are queued, so that the loop finds them ready together.
    loop.post([ready = go.get_future().share()] { ready.wait(); });
    loop.post([&] {
      // This stop runs on the loop's own thread, so it must return without waiting for that
      // thread, or stopped is never set.
      loop.stop();
      stopped.set_value();
    });
    loop.post([&] { ranAfterStop = true; });
    go.set_value();
    ASSERT_EQ(stopped.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
  }
  EXPECT_FALSE(ranAfterStop);
}

TEST(ControlLoopTest, StopFromAnotherThreadWaitsForTheRunningTask) {
  ControlLoop loop;
  std::atomic<bool> finished{false};
  std::promise<void> running;
  loop.post([&] {
    running.set_value();
    // The fence keeps the compiler from removing the empty loop, so the task is still busy when
    // stop is called.
    for (int i = 0; i < 1000000; ++i) std::atomic_signal_fence(std::memory_order_seq_cst);
    finished = true;
  });
  ASSERT_EQ(running.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
  loop.stop();
  EXPECT_TRUE(finished) << "stop returned while a task was still running";
  EXPECT_FALSE(loop.onLoopThread());
}

}  // namespace
