// The queue on a received stream's way: its packets' transit above the lowest of the last minute,
// whatever the offset between the sender's clock and ours.
#include "live/media/queue_delay.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using quelvo::live::QueueDelay;

constexpr int kFramesPerSecond = 15;
constexpr std::uint32_t kTicksPerFrame = 90000 / kFramesPerSecond;

// A sender of 15 frames a second whose packets wait queuedMs on the way; its RTP time starts just
// before it wraps.
class Stream {
 public:
  // One second of frames; late packets (resent ones, a frame's last) arrive 300 ms after the frame.
  double second(double queuedMs, bool withLatePackets = false) {
    for (int i = 0; i < kFramesPerSecond; ++i, ++frame_) {
      std::int64_t sentUs = frame_ * 1'000'000 / kFramesPerSecond;
      auto rtpTime = static_cast<std::uint32_t>(kFirstRtpTime + frame_ * kTicksPerFrame);
      std::int64_t arrivalUs = kClockOffsetUs + sentUs + static_cast<std::int64_t>(queuedMs * 1000);
      delay.arrived(arrivalUs, rtpTime);
      if (withLatePackets) delay.arrived(arrivalUs + 300'000, rtpTime);
    }
    return delay.takeSecond();
  }
  void restart(std::uint32_t firstRtpTime) { kFirstRtpTime = firstRtpTime - frame_ * kTicksPerFrame; }
  QueueDelay delay;

 private:
  static constexpr std::int64_t kClockOffsetUs = 123'456'789'000;
  std::uint32_t kFirstRtpTime = 0xffffffffu - 3 * 90000;
  std::int64_t frame_ = 0;
};

TEST(QueueDelayTest, AQueueShowsAboveTheLowestTransitWhateverTheClocksAndTheWrap) {
  Stream stream;
  for (int i = 0; i < 10; ++i) EXPECT_NEAR(stream.second(0), 0, 0.1) << "second " << i << ", the time wraps at 3";
  EXPECT_NEAR(stream.second(150), 150, 0.1);
  EXPECT_NEAR(stream.second(60), 60, 0.1);
  EXPECT_NEAR(stream.second(0, true), 0, 0.1) << "late packets of a second are no queue";
  EXPECT_EQ(stream.delay.takeSecond(), 0) << "a second without packets tells no queue";
}

TEST(QueueDelayTest, TheLowestIsForgottenAfterAMinute) {
  Stream stream;
  stream.second(0);
  for (std::size_t i = 0; i < QueueDelay::kWindowSeconds - 1; ++i) stream.second(100);
  EXPECT_NEAR(stream.second(100), 0, 0.1) << "a route that became longer for good is no queue";
}

TEST(QueueDelayTest, ASenderThatStartsAnewStartsTheWindowAgain) {
  Stream stream;
  for (int i = 0; i < 5; ++i) stream.second(0);
  stream.restart(0x90000000);  // hours before: the transit looks hours longer
  EXPECT_NEAR(stream.second(0), 0, 0.1);
  EXPECT_NEAR(stream.second(200), 200, 0.1);
}

}  // namespace
