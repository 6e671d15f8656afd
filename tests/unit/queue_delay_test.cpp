// The queue on a received stream's way: its packets' transit above the lowest of the last minute,
// whatever the offset between the sender's clock and ours.
#include "live/adapt/queue_delay.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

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
    for (int i = 0; i < kFramesPerSecond; ++i) {
      frameArrives(queuedMs);
      if (withLatePackets) delay.arrived(lastArrivalUs_ + 300'000, lastRtpTime_);
    }
    return delay.takeSecond().queueMs;
  }
  // The next frame, whose packet waits queuedMs; returns the glance it ended, if any.
  std::optional<double> frameArrives(double queuedMs) {
    std::int64_t sentUs = frame_ * 1'000'000 / kFramesPerSecond;
    lastRtpTime_ = static_cast<std::uint32_t>(kFirstRtpTime + frame_ * kTicksPerFrame);
    lastArrivalUs_ = kClockOffsetUs + sentUs + static_cast<std::int64_t>(queuedMs * 1000);
    ++frame_;
    return delay.arrived(lastArrivalUs_, lastRtpTime_);
  }
  void restart(std::uint32_t firstRtpTime) { kFirstRtpTime = firstRtpTime - frame_ * kTicksPerFrame; }
  QueueDelay delay;

 private:
  static constexpr std::int64_t kClockOffsetUs = 123'456'789'000;
  std::uint32_t kFirstRtpTime = 0xffffffffu - 3 * 90000;
  std::int64_t frame_ = 0;
  std::int64_t lastArrivalUs_ = 0;
  std::uint32_t lastRtpTime_ = 0;
};

TEST(QueueDelayTest, AQueueShowsAboveTheLowestTransitWhateverTheClocksAndTheWrap) {
  Stream stream;
  for (int i = 0; i < 10; ++i) EXPECT_NEAR(stream.second(0), 0, 0.1) << "second " << i << ", the time wraps at 3";
  EXPECT_NEAR(stream.second(150), 150, 0.1);
  EXPECT_NEAR(stream.second(60), 60, 0.1);
  EXPECT_NEAR(stream.second(0, true), 0, 0.1) << "late packets of a second are no queue";
  EXPECT_EQ(stream.delay.takeSecond().queueMs, 0) << "a second without packets tells no queue";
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

// A queue that fills within a second shows in the glances (a picture or two each) before the second's
// lowest can tell it; a single glance of late packets does not.
TEST(QueueDelayTest, AQueueThatFillsFastShowsInTheGlancesWithinTheSecond) {
  Stream stream;
  EXPECT_FALSE(stream.frameArrives(0)) << "no glance before a second was taken: nothing to measure from";
  stream.second(0);
  stream.second(0);
  std::vector<double> glances;
  // The queue grows by 20 ms a frame, from the fourth frame of this second on.
  for (int i = 0; i < kFramesPerSecond; ++i)
    if (std::optional<double> glance = stream.frameArrives(i < 3 ? 0 : 20.0 * (i - 2))) glances.push_back(*glance);
  ASSERT_GE(glances.size(), 3u);
  EXPECT_NEAR(glances.front(), 0, 0.1) << "glances of the calm frames";
  EXPECT_GT(glances.back(), 100) << "the last glances see the queue";
  QueueDelay::Second second = stream.delay.takeSecond();
  EXPECT_NEAR(second.queueMs, 0, 0.1) << "the second's lowest is its calm start";
  EXPECT_NEAR(second.longestGlanceMs, glances.back(), 0.1);
  EXPECT_EQ(stream.delay.takeSecond().longestGlanceMs, 0) << "each second tells its own glances";
}

TEST(QueueDelayTest, AGlanceOfALatePacketAloneIsNoQueue) {
  QueueDelay delay;
  // A packet every 50 ms, its RTP time its sending time.
  auto packet = [&](std::int64_t sentMs, std::int64_t lateMs = 0) {
    return delay.arrived((sentMs + lateMs) * 1000, static_cast<std::uint32_t>(sentMs * 90));
  };
  std::int64_t ms = 0;
  for (; ms < 1000; ms += 50) packet(ms);
  delay.takeSecond();
  for (; ms < 1500; ms += 50) packet(ms);
  // Of the next 500 ms only one packet comes, 150 ms late (the server's repair of a loss): a glance
  // with it alone.
  packet(1550, 150);
  for (ms = 2000; ms < 2500; ms += 50) packet(ms);
  EXPECT_NEAR(delay.takeSecond().longestGlanceMs, 0, 0.1);
}

}  // namespace
