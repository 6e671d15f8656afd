// How long a received stream's packets wait in queues on their way to us. Each packet's transit is its
// arrival less its RTP time: the sender's and our clocks differ by an unknown offset, which the lowest
// transit of the last minute cancels. What is left above that lowest is the queue a full link builds.
// The lowest transit of each second is taken, so that resent packets and a frame's later packets do
// not count as queue. A queue that builds up fast overflows within a second: it is also watched in
// glances of a picture or two, each the lowest transit of its packets, and what two glances in a row
// saw is told (a glance of a slow stream may hold only late packets).
#pragma once

#include <gst/gst.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "live/adapt/arrival_jitter.h"
#include "live/adapt/recent_lowest.h"

namespace quelvo::live {

class QueueDelay {
 public:
  static constexpr std::size_t kWindowSeconds = 60;
  // A transit this far from the last one is a new time line (the sender started anew): the window
  // starts again.
  static constexpr std::int64_t kNewTimeLineUs = 5'000'000;

  // A glance: at 15 pictures a second it holds the start of a picture, whose first packet travelled
  // without waiting behind the rest of it. Two glances in a row tell a queue within 200 ms: a
  // refill on a link at its rate asks for a resend every 20 ms or so.
  static constexpr std::int64_t kGlanceUs = 100'000;

  explicit QueueDelay(int clockRate = 90000) : clockRate_(clockRate) {}

  // Any thread: a packet with this RTP time arrived at arrivalUs (a steady clock). Returns the queue
  // that the glance this packet ended and the one before both saw, in ms: nothing when it ended none,
  // or before a second was taken.
  std::optional<double> arrived(std::int64_t arrivalUs, std::uint32_t rtpTime);
  // What the packets since the last call waited, in ms; 0 when none came.
  struct Second {
    double queueMs = 0;          // the second's lowest
    double longestGlanceMs = 0;  // the longest that two glances in a row saw in it
  };
  // Once a second.
  Second takeSecond();

 private:
  std::mutex mutex_;
  int clockRate_;
  std::optional<std::uint32_t> lastRtpTime_;
  std::int64_t rtpTicks_ = 0;  // the RTP time, unwrapped
  std::int64_t lastTransitUs_ = 0;
  std::optional<std::int64_t> secondLowestUs_;
  RecentLowest<std::int64_t> lowestOfSeconds_{kWindowSeconds};
  std::int64_t glanceStartUs_ = 0;
  std::optional<std::int64_t> glanceLowestUs_;
  std::optional<double> lastGlanceMs_;
  double longestGlanceMs_ = 0;
};

// Feeds what reaches pad (RTP packets, one by one or in lists; resent ones are no measure) to delay and
// jitter, which outlive the probe, and hands each glance's queue to onGlance (on the streaming thread).
// Returns the probe's id.
gulong WatchArrivals(GstPad* pad, std::shared_ptr<QueueDelay> delay, std::shared_ptr<ArrivalJitter> jitter,
                     std::function<void(double queueMs)> onGlance);

}  // namespace quelvo::live
