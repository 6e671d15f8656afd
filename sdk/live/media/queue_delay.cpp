/*
 * Measures queueing by how much later packets arrive than their RTP times imply. A pad probe gives
 * arrived() each packet's two times, and it keeps the second's lowest transit; takeSecond() moves
 * that into the window and returns its height above the window's lowest. A mutex guards this
 * state, as the two may run on different threads.
 */
#include "live/media/queue_delay.h"

#include <gst/rtp/gstrtpbuffer.h>

#include <algorithm>
#include <cstdlib>

#include "quelvo/no_throw.h"

namespace quelvo::live {

void QueueDelay::arrived(std::int64_t arrivalUs, std::uint32_t rtpTime) {
  std::lock_guard lock(mutex_);
  // The difference as a signed number: the time may wrap, and packets may come out of order.
  if (lastRtpTime_) rtpTicks_ += static_cast<std::int32_t>(rtpTime - *lastRtpTime_);
  // Kept for a late packet too, so the sum stays right: times 3000, 9000, 6000 add 6000, then take
  // off 3000.
  lastRtpTime_ = rtpTime;
  std::int64_t transitUs = arrivalUs - rtpTicks_ * 1'000'000 / clockRate_;
  if (std::llabs(transitUs - lastTransitUs_) > kNewTimeLineUs) {
    lowestOfSeconds_.clear();
    secondLowestUs_.reset();
  }
  lastTransitUs_ = transitUs;
  secondLowestUs_ = std::min(secondLowestUs_.value_or(transitUs), transitUs);
}

double QueueDelay::takeSecond() {
  std::lock_guard lock(mutex_);
  if (!secondLowestUs_) return 0;
  // Added before the lowest is read, so the window is not empty and the result not negative:
  // 1035000 us over a lowest of 1000000 gives 35 ms.
  lowestOfSeconds_.add(*secondLowestUs_);
  double queueMs = static_cast<double>(*secondLowestUs_ - lowestOfSeconds_.lowest()) / 1000;
  secondLowestUs_.reset();
  return queueMs;
}

gulong WatchQueueDelay(GstPad* pad, std::shared_ptr<QueueDelay> delay) {
  auto onData = +[](GstPad*, GstPadProbeInfo* info, gpointer data) -> GstPadProbeReturn {
    util::NoThrow("a received packet's transit", [&] {
      auto* queue = static_cast<std::shared_ptr<QueueDelay>*>(data)->get();
      // Read once, so packets handed over in one list share an arrival time.
      std::int64_t now = g_get_monotonic_time();
      auto take = [&](GstBuffer* buffer) {
        GstRTPBuffer rtp = GST_RTP_BUFFER_INIT;
        if (!gst_rtp_buffer_map(buffer, GST_MAP_READ, &rtp)) return;
        queue->arrived(now, gst_rtp_buffer_get_timestamp(&rtp));
        gst_rtp_buffer_unmap(&rtp);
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
                           onData, new std::shared_ptr<QueueDelay>(std::move(delay)),
                           [](gpointer data) { delete static_cast<std::shared_ptr<QueueDelay>*>(data); });
}

}  // namespace quelvo::live
