/*
 * Sets the latency and the resend requests of a webrtcbin's receive jitter buffers from their own
 * counters and the queue their packets met. attach() hooks a signal of rtpbin; a new buffer then
 * gets a Tuned entry, and adjust() passes the entries through their LatencyControllers and writes
 * back what changed. For a resent stream, a probe on the buffer's input also works a ResendSwitch,
 * which can act between two adjustments. The tuner's mutex guards the list and the results read by
 * other threads, while each switch has its own. The controller counts its calls as seconds, so
 * adjust() has to run once a second.
 */
#include "live/adapt/jitter_tuner.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "quelvo/no_throw.h"

namespace quelvo::live {
namespace {

// A counter that fell has started again; 0 is returned, as the unsigned difference would wrap to a
// huge number.
std::uint64_t Since(std::uint64_t now, std::uint64_t before) { return now >= before ? now - before : 0; }

// A field the structure lacks leaves value untouched, so it reads as 0.
std::uint64_t Count(const GstStructure* stats, const char* field) {
  guint64 value = 0;
  gst_structure_get_uint64(stats, field, &value);
  return value;
}

// GStreamer gives its times in nanoseconds: 12,000,000 becomes 12 ms.
double Milliseconds(const GstStructure* stats, const char* field) {
  return static_cast<double>(Count(stats, field)) / 1e6;
}

}  // namespace

CountsSince TakeCountsSince(const JitterCounts& now, JitterCounts& told) {
  if (now.pushed < told.pushed || now.lost < told.lost || now.retransmissionRequests < told.retransmissionRequests)
    told = {};
  // From 100 pushed and 2 lost to 195 and 7, lost is 5 and all is 5 + 95 = 100: a share of 0.05.
  std::uint64_t lost = now.lost - told.lost, all = lost + now.pushed - told.pushed;
  bool troubled = lost > 0 || now.retransmissionRequests > told.retransmissionRequests;
  told = now;
  return {all ? static_cast<double>(lost) / static_cast<double>(all) : 0.0, troubled};
}

int LatencyController::update(const JitterCounts& counts, double queueMs, double longestGlanceMs) {
  std::uint64_t asked = Since(counts.retransmissionRequests, previous_.retransmissionRequests);
  std::uint64_t lost = Since(counts.lost, previous_.lost), missed = lost + asked;
  // The losses are doubled rather than the requests halved, which keeps odd numbers exact. With 12
  // asked for and none in time, 6 late or lost make the resends futile (12 >= 12), 5 do not.
  bool futile = asked >= kFutileResends && Since(counts.retransmissionsInTime, previous_.retransmissionsInTime) == 0 &&
                2 * (lost + Since(counts.tooLate, previous_.tooLate)) >= asked;
  previous_ = counts;

  // Kept from before the change, so that the second in which the link becomes full can be told
  // from those after it.
  bool wasFull = linkFull_;
  bool overflowing = queueMs > kFullQueueMs || longestGlanceMs > kFullQueueMs || futile;
  // Between the two limits nothing switches: at 50 ms the queue does not mark the link full, but
  // it starts the count again, so a link already full stays so.
  secondsShortQueue_ = !overflowing && queueMs < kFullQueueMs / 2 ? secondsShortQueue_ + 1 : 0;
  if (overflowing)
    linkFull_ = true;
  else if (secondsShortQueue_ >= kSettleSeconds)
    linkFull_ = false;
  if (linkFull_) {
    // A full link's losses are its overflow, and say nothing of the losses once it has drained.
    secondsSinceLoss_ = kLossMemorySeconds;
  } else if (missed > 0) {
    secondsSinceLoss_ = 0;
  } else if (secondsSinceLoss_ < kLossMemorySeconds) {
    ++secondsSinceLoss_;
  }
  // A 0 means nothing has been measured; added, it would be the lowest for the whole window.
  if (counts.retransmissionRttMs > 0) roundTrips_.add(counts.retransmissionRttMs);

  // A jitter of 4 ms needs 40 + 12 = 52 ms for video, set as 60, and 20 + 12 = 32 ms for sound,
  // set as 40.
  double needed = floorMs() + 3 * counts.jitterMs;
  auto inSteps = [this](double ms) {
    return std::clamp(static_cast<int>(std::ceil(ms / kStepMs)) * kStepMs, floorMs(), kMaxMs);
  };
  // Taken before the room for resends is added, as this is what ResendSwitch falls back to.
  withoutResendsMs_ = inSteps(needed);
  // With no round trip measured, the 52 ms of a 4 ms jitter grow by 20 + 100 + 20 to 192, set as
  // 200.
  if (asksForLostPackets() && secondsSinceLoss_ < kLossMemorySeconds) {
    double rtt = roundTrips_.empty() ? kAssumedRttMs : roundTrips_.lowest() + queueMs;
    // Each request waits for the next report, then the sender needs a moment to resend. Room for one
    // resend only, however heavy the loss: the server resends a packet at most once in 200 ms, so a
    // second resend would come later than the key frame that the given-up packet asks for.
    needed += rtt + kReportIntervalMs + kResendMarginMs;
  }
  int target = inSteps(needed);
  // From 200 ms with a target of 60, two seconds change nothing, the third gives 180, and each
  // further one takes off 20 until 60 is reached. A single second that needs the full latency
  // starts the wait again.
  secondsBelow_ = target < latencyMs_ ? secondsBelow_ + 1 : 0;
  // The room for resends goes at once when they stop: nothing would come to fill a gap.
  if (target >= latencyMs_ || (linkFull_ && !wasFull))
    latencyMs_ = target;
  else if (secondsBelow_ >= kSettleSeconds)
    latencyMs_ = std::max(target, latencyMs_ - kShrinkMsPerSecond);
  return latencyMs_;
}

void ResendSwitch::set(bool resending, int latencyWithoutResendsMs) {
  std::lock_guard lock(mutex_);
  resending_ = resending;
  withoutResendsMs_ = latencyWithoutResendsMs;
}

void ResendSwitch::glanced(double glanceMs) {
  std::lock_guard lock(mutex_);
  if (!resending_ || glanceMs <= LatencyController::kFullQueueMs) return;
  // Cleared first, so later glances return early until set() turns the switch on again. The lock
  // is held over both property changes, so a set() from adjust() cannot come between them.
  resending_ = false;
  AskForLostPackets(buffer_, false);
  g_object_set(buffer_, "latency", static_cast<guint>(withoutResendsMs_), nullptr);
}

void AskForLostPackets(GstElement* buffer, bool ask) {
  g_object_set(buffer, "do-retransmission", ask, "rtx-next-seqnum", FALSE, nullptr);
}

double JitterRise::update(double jitterMs) {
  // A stream with no packets yet has no jitter to measure from.
  if (jitterMs > 0) calm_.add(jitterMs);
  // With 2 ms the lowest kept, 7 ms is a rise of 5.
  return calm_.empty() ? 0 : std::max(jitterMs - calm_.lowest(), 0.0);
}

void JitterTuner::attach(GstElement* webrtc, std::set<guint> resent) {
  // Called before the lock is taken: detach() locks the same mutex, which is not recursive.
  detach();
  std::lock_guard lock(mutex_);
  resent_ = std::move(resent);
  // The bin hands over a reference, which detach() gives back.
  rtpbin_ = gst_bin_get_by_name(GST_BIN(webrtc), "rtpbin");
  if (rtpbin_) g_signal_connect(rtpbin_, "new-jitterbuffer", G_CALLBACK(OnNewJitterBuffer), this);
}

void JitterTuner::detach() {
  std::lock_guard lock(mutex_);
  if (rtpbin_) {
    // The signal goes first, then the probes, then the references taken when the buffers were
    // added.
    g_signal_handlers_disconnect_by_data(rtpbin_, this);
    gst_object_unref(rtpbin_);
    rtpbin_ = nullptr;
  }
  for (Tuned& tuned : buffers_) {
    if (tuned.probe) {
      g_autoptr(GstPad) input = gst_element_get_static_pad(tuned.buffer, "sink");
      if (input) gst_pad_remove_probe(input, tuned.probe);
    }
    gst_object_unref(tuned.buffer);
  }
  buffers_.clear();
}

void JitterTuner::OnNewJitterBuffer(GstElement*, GstElement* buffer, guint, guint ssrc, gpointer data) {
  util::NoThrow("a new jitter buffer", [&] {
    auto* self = static_cast<JitterTuner*>(data);
    std::lock_guard lock(self->mutex_);
    // Decided here: webrtcbin left the video's buffer without resend requests when only the video
    // asked for them (audio and video share one bundled session).
    bool resent = self->resent_.count(ssrc) > 0;
    AskForLostPackets(buffer, resent);
    // The reference keeps the buffer alive until detach(), even if rtpbin drops it earlier.
    Tuned tuned{GST_ELEMENT(gst_object_ref(buffer)), LatencyController(resent), nullptr, nullptr, nullptr, 0, {}};
    g_object_set(buffer, "latency", static_cast<guint>(tuned.controller.latencyMs()), nullptr);
    if (g_autoptr(GstPad) input = resent ? gst_element_get_static_pad(buffer, "sink") : nullptr) {
      tuned.queue = std::make_shared<QueueDelay>();
      tuned.jitter = std::make_shared<ArrivalJitter>();
      tuned.resendSwitch = std::make_shared<ResendSwitch>(buffer);
      // Set before the probe exists, so the first packets already meet a switch in the right
      // state.
      tuned.resendSwitch->set(tuned.controller.asksForLostPackets(), tuned.controller.latencyWithoutResendsMs());
      // The callback shares ownership of the switch instead of pointing into tuned, which is moved
      // into the vector below and moves again when that grows.
      tuned.probe = WatchArrivals(input, tuned.queue, tuned.jitter,
                                  [resendSwitch = tuned.resendSwitch](double ms) { resendSwitch->glanced(ms); });
    }
    self->buffers_.push_back(std::move(tuned));
  });
}

JitterTuner::ResentStreams JitterTuner::resentStreams() {
  std::lock_guard lock(mutex_);
  return lastSecond_;
}

bool JitterTuner::packetsCame() {
  std::lock_guard lock(mutex_);
  return packetsCame_;
}

void JitterTuner::adjust() {
  std::lock_guard lock(mutex_);
  lastSecond_ = {};
  std::uint64_t pushed = 0;
  for (Tuned& tuned : buffers_) {
    QueueDelay::Second waited = tuned.queue ? tuned.queue->takeSecond() : QueueDelay::Second{};
    double queueMs = waited.queueMs;
    lastSecond_.queueMs = std::max(lastSecond_.queueMs, queueMs);
    g_autoptr(GstStructure) stats = nullptr;
    // The getter returns a copy, freed by the autoptr on every way out of this pass.
    g_object_get(tuned.buffer, "stats", &stats, nullptr);
    if (!stats) continue;
    // The buffer's own jitter counts the packets the server passed on late, and tells a link nearing
    // full in the spread of the rest; the latency needs room for the rest's jitter only.
    double bufferJitterMs = Milliseconds(stats, "avg-jitter");
    // The values follow the order of JitterCounts' fields; a field moved there would silently swap
    // counts here.
    JitterCounts counts{Count(stats, "num-pushed"),
                        Count(stats, "num-lost"),
                        Count(stats, "rtx-count"),
                        tuned.jitter ? tuned.jitter->jitterMs() : bufferJitterMs,
                        Milliseconds(stats, "rtx-rtt"),
                        Count(stats, "rtx-success-count"),
                        Count(stats, "num-late") + Count(stats, "num-duplicates")};
    pushed += counts.pushed;
    if (tuned.controller.streamIsResent()) {
      lastSecond_.jitterRiseMs = std::max(lastSecond_.jitterRiseMs, tuned.jitterRise.update(bufferJitterMs));
      // Totals since each buffer started, not the second's own; TakeCountsSince turns such totals
      // into differences.
      lastSecond_.counts.pushed += counts.pushed;
      lastSecond_.counts.lost += counts.lost;
      lastSecond_.counts.retransmissionRequests += counts.retransmissionRequests;
    }
    int before = tuned.controller.latencyMs();
    bool wasResending = tuned.controller.asksForLostPackets();
    int after = tuned.controller.update(counts, queueMs, waited.longestGlanceMs);
    // Follows each update, so the switch is armed again once the link has room and carries the
    // fresh latency to fall back to.
    if (tuned.resendSwitch)
      tuned.resendSwitch->set(tuned.controller.asksForLostPackets(), tuned.controller.latencyWithoutResendsMs());
    if (tuned.controller.asksForLostPackets() != wasResending) {
      AskForLostPackets(tuned.buffer, tuned.controller.asksForLostPackets());
      log_.write("%s: video resends %s (it waited %.0f ms in a queue on the way, %.0f ms at most in a glance)",
                 name_.c_str(), tuned.controller.asksForLostPackets() ? "asked for again" : "no longer asked for",
                 queueMs, waited.longestGlanceMs);
    }
    if (after == before) continue;
    g_object_set(tuned.buffer, "latency", static_cast<guint>(after), nullptr);
    if (tuned.controller.streamIsResent())
      log_.write(
          "%s: video jitter buffer %d ms (jitter %.1f ms; %llu resends asked, %llu came in time, "
          "%llu packets too late, %llu lost)",
          name_.c_str(), after, counts.jitterMs, static_cast<unsigned long long>(counts.retransmissionRequests),
          static_cast<unsigned long long>(counts.retransmissionsInTime),
          static_cast<unsigned long long>(counts.tooLate), static_cast<unsigned long long>(counts.lost));
  }
  // Totals are compared: 5000 after 5000 means that no buffer passed a packet on in between.
  packetsCame_ = pushed != pushed_;
  pushed_ = pushed;
}

}  // namespace quelvo::live
