// How long a received stream's packets wait in queues on their way to us. Each packet's transit is its
// arrival less its RTP time: the sender's and our clocks differ by an unknown offset, which the lowest
// transit of the last minute cancels. What is left above that lowest is the queue a full link builds.
// The lowest transit of each second is taken, so that resent packets and a frame's later packets do
// not count as queue.
#pragma once

#include <gst/gst.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

#include "live/media/recent_lowest.h"

namespace quelvo::live {

class QueueDelay {
 public:
  static constexpr std::size_t kWindowSeconds = 60;
  // A transit this far from the last one is a new time line (the sender started anew): the window
  // starts again.
  static constexpr std::int64_t kNewTimeLineUs = 5'000'000;

  explicit QueueDelay(int clockRate = 90000) : clockRate_(clockRate) {}

  // Any thread: a packet with this RTP time arrived at arrivalUs (a steady clock).
  void arrived(std::int64_t arrivalUs, std::uint32_t rtpTime);
  // Once a second: the queue of the packets since the last call, in ms; 0 when none came.
  double takeSecond();

 private:
  std::mutex mutex_;
  int clockRate_;
  std::optional<std::uint32_t> lastRtpTime_;
  std::int64_t rtpTicks_ = 0;  // the RTP time, unwrapped
  std::int64_t lastTransitUs_ = 0;
  std::optional<std::int64_t> secondLowestUs_;
  RecentLowest<std::int64_t> lowestOfSeconds_{kWindowSeconds};
};

// Feeds what reaches pad (RTP packets, one by one or in lists) to delay, which outlives the probe.
// Returns the probe's id.
gulong WatchQueueDelay(GstPad* pad, std::shared_ptr<QueueDelay> delay);

}  // namespace quelvo::live
