/*
 * Turns packet arrivals into queue delays. A pad probe times each RTP packet and feeds it to the
 * jitter and delay objects; arrived() works out the transit and folds it into two running lowests,
 * one for the second and one for the glance. takeSecond() moves the second's lowest into the
 * window that glances are measured against, so no glance gives a figure before its first call. One
 * mutex guards both methods, as they may run on different threads.
 */
#include "live/adapt/queue_delay.h"

#include <gst/rtp/gstrtpbuffer.h>

#include <algorithm>
#include <cstdlib>

#include "quelvo/no_throw.h"

namespace quelvo::live {

std::optional<double> QueueDelay::arrived(std::int64_t arrivalUs, std::uint32_t rtpTime) {
  std::lock_guard lock(mutex_);
  // The difference as a signed number: the time may wrap, and packets may come out of order.
  if (lastRtpTime_) rtpTicks_ += static_cast<std::int32_t>(rtpTime - *lastRtpTime_);
  lastRtpTime_ = rtpTime;
  // Only changes in transit mean anything. At 90000 ticks a second, 9000 more ticks are 100000 us,
  // so a packet that arrives 130000 us after the last one has a transit 30000 us longer.
  std::int64_t transitUs = arrivalUs - rtpTicks_ * 1'000'000 / clockRate_;
  // Lowests from the old time line have another clock offset: kept, they would show the jump as a
  // queue or hide a real one.
  if (std::llabs(transitUs - lastTransitUs_) > kNewTimeLineUs) {
    lowestOfSeconds_.clear();
    secondLowestUs_.reset();
    glanceLowestUs_.reset();
    lastGlanceMs_.reset();
  }
  lastTransitUs_ = transitUs;
  secondLowestUs_ = std::min(secondLowestUs_.value_or(transitUs), transitUs);

  std::optional<double> glanceMs;
  // The packet that ends a glance is not part of it but opens the next one. In a gap without
  // packets the glance simply stays open longer.
  if (glanceLowestUs_ && arrivalUs - glanceStartUs_ >= kGlanceUs) {
    if (!lowestOfSeconds_.empty()) {
      // The running second counts too, so that a new floor not yet in the window cannot make the
      // glance negative.
      std::int64_t lowestUs = std::min(lowestOfSeconds_.lowest(), *secondLowestUs_);
      double thisGlanceMs = static_cast<double>(*glanceLowestUs_ - lowestUs) / 1000;
      if (lastGlanceMs_) {
        // The lower of the two: 50 ms then 5 ms tells 5, 50 then 40 tells 40.
        glanceMs = std::min(*lastGlanceMs_, thisGlanceMs);
        longestGlanceMs_ = std::max(longestGlanceMs_, *glanceMs);
      }
      lastGlanceMs_ = thisGlanceMs;
    }
    glanceLowestUs_.reset();
  }
  if (!glanceLowestUs_) glanceStartUs_ = arrivalUs;
  glanceLowestUs_ = std::min(glanceLowestUs_.value_or(transitUs), transitUs);
  return glanceMs;
}

QueueDelay::Second QueueDelay::takeSecond() {
  std::lock_guard lock(mutex_);
  Second second{0, longestGlanceMs_};
  longestGlanceMs_ = 0;
  if (!secondLowestUs_) return second;
  // Added before the lowest is read, so the window is not empty and the result not negative.
  // Lowests of 3000 and then 48000 us tell 45 ms; a first second tells 0.
  lowestOfSeconds_.add(*secondLowestUs_);
  second.queueMs = static_cast<double>(*secondLowestUs_ - lowestOfSeconds_.lowest()) / 1000;
  secondLowestUs_.reset();
  return second;
}

namespace {

// State for the probe's plain C callback, deleted by the probe's destroy function.
struct Watch {
  std::shared_ptr<QueueDelay> delay;
  std::shared_ptr<ArrivalJitter> jitter;
  std::function<void(double)> onGlance;
};

}  // namespace

gulong WatchArrivals(GstPad* pad, std::shared_ptr<QueueDelay> delay, std::shared_ptr<ArrivalJitter> jitter,
                     std::function<void(double queueMs)> onGlance) {
  auto onData = +[](GstPad*, GstPadProbeInfo* info, gpointer data) -> GstPadProbeReturn {
    util::NoThrow("a received packet's transit", [&] {
      auto* watch = static_cast<Watch*>(data);
      // One time serves a whole list, whose packets reach the pad together.
      std::int64_t now = g_get_monotonic_time();
      auto take = [&](GstBuffer* buffer) {
        if (GST_BUFFER_FLAG_IS_SET(buffer, GST_RTP_BUFFER_FLAG_RETRANSMISSION)) return;
        GstRTPBuffer rtp = GST_RTP_BUFFER_INIT;
        if (!gst_rtp_buffer_map(buffer, GST_MAP_READ, &rtp)) return;
        std::uint32_t rtpTime = gst_rtp_buffer_get_timestamp(&rtp);
        watch->jitter->arrived(now, gst_rtp_buffer_get_seq(&rtp), rtpTime);
        std::optional<double> glanceMs = watch->delay->arrived(now, rtpTime);
        gst_rtp_buffer_unmap(&rtp);
        // By now the packet is unmapped and the delay's mutex released, so onGlance may call
        // takeSecond() without a deadlock.
        if (glanceMs && watch->onGlance) watch->onGlance(*glanceMs);
      };
      if (info->type & GST_PAD_PROBE_TYPE_BUFFER) {
        take(GST_PAD_PROBE_INFO_BUFFER(info));
      } else {
        GstBufferList* list = GST_PAD_PROBE_INFO_BUFFER_LIST(info);
        for (guint i = 0; i < gst_buffer_list_length(list); ++i) take(gst_buffer_list_get(list, i));
      }
    });
    return GST_PAD_PROBE_OK;
  };
  // The probe keeps its own reference: it may still run while it is being removed.
  return gst_pad_add_probe(pad,
                           static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_BUFFER_LIST),
                           onData, new Watch{std::move(delay), std::move(jitter), std::move(onGlance)},
                           [](gpointer data) { delete static_cast<Watch*>(data); });
}

}  // namespace quelvo::live
