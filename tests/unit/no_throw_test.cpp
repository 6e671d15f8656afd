// What an allocation failure does where the engine calls the program, and where the engine's own
// threads run tasks: the one event or task is lost, nothing unwinds into the caller.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <new>

#include "engine/event_relay.h"
#include "live/loop/control_loop.h"
#include "support/pump.h"
#include "support/recording_window.h"

namespace {
// Allocations on this thread fail while it is set.
thread_local bool failAllocations = false;
}  // namespace

// The address sanitizer's allocator ends the process on a failed allocation instead of throwing, and
// owns operator new: the failing allocator is only put in without it.
#ifndef __SANITIZE_ADDRESS__
#define QUELVO_FAILING_ALLOCATIONS 1
void* operator new(std::size_t size) {
  if (failAllocations) throw std::bad_alloc();
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#endif

namespace {

TEST(NoThrowTest, AnEventWhoseCopyCannotBeMadeIsDroppedAndTheNextOneGoesThrough) {
#ifndef QUELVO_FAILING_ALLOCATIONS
  GTEST_SKIP() << "allocations cannot be made to fail under the address sanitizer";
#endif
  CQVEngineEventHandler handler;
  testing_support::RecordingWindow window;
  handler.SetMsgReceiver(window.GetSafeHwnd());
  quelvo::rtc::IRtcEngineEventHandler& engineSide = handler;
  failAllocations = true;
  bool threw = false;
  try {
    engineSide.onStreamMessage(7, 1, "hello", 5);
    engineSide.onError(1, "failed");
  } catch (...) {
    threw = true;
  }
  failAllocations = false;
  EXPECT_FALSE(threw) << "an exception reached the engine's thread";
  testing_support::pumpEvents();
  EXPECT_TRUE(window.messages.empty());
  engineSide.onError(1, "failed");
  EXPECT_TRUE(testing_support::pumpUntil([&] { return window.messages.size() == 1; }));
}

TEST(NoThrowTest, ATaskThatThrowsOnTheControlLoopCostsOnlyItself) {
  quelvo::live::ControlLoop loop;
  std::promise<void> next;
  loop.post([] { throw std::bad_alloc(); });
  loop.post([&] { next.set_value(); });
  EXPECT_EQ(next.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
}

}  // namespace
