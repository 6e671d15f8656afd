// The receive jitter buffers' latency, set from what the link does: small on a clean link, room for
// the measured jitter, and room for retransmissions to arrive while packets are being lost, unless the
// link is full (a queue on the way), when lost packets are not asked for again.
// GStreamer's jitter buffer keeps whatever latency it is given; the adaptation is ours.
#pragma once

#include <gst/gst.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/engine_log.h"
#include "live/adapt/queue_delay.h"
#include "live/adapt/recent_lowest.h"

namespace quelvo::live {

// What one jitter buffer has counted since it started (its "stats").
struct JitterCounts {
  std::uint64_t pushed = 0, lost = 0, retransmissionRequests = 0;
  double jitterMs = 0;             // mean arrival jitter
  double retransmissionRttMs = 0;  // 0 until a retransmission came back
  std::uint64_t retransmissionsInTime = 0;
  std::uint64_t tooLate = 0;  // packets that came after their time, or a second time (a resend, late)
};

// What a stream's counts did since they were last told: the share of its packets lost for good, and
// whether any was asked for again or lost. told becomes now; counts that start again (a new
// subscription) count from zero.
struct CountsSince {
  double lostShare;
  bool troubled;
};
CountsSince TakeCountsSince(const JitterCounts& now, JitterCounts& told);

// Decides the latency of one jitter buffer, once a second, from its counts.
class LatencyController {
 public:
  static constexpr int kMinMs = 40, kMaxMs = 400;
  // A sound packet comes alone and lasts 20 ms: its buffer needs no room for a picture's burst of
  // packets, and every millisecond it holds the sound holds the picture too (they play in step).
  static constexpr int kSoundMinMs = 20;
  // How long the room for retransmissions is kept after the last loss.
  static constexpr int kLossMemorySeconds = 10;
  // How fast the latency comes down again when the link has calmed (it goes up at once).
  static constexpr int kShrinkMsPerSecond = 20;
  // Every change of a buffer's latency makes the whole pipeline take its latency again, which can
  // be heard: the latency moves in steps of kStepMs, and comes down only after its need has stayed
  // lower for kSettleSeconds, so that a jitter wobbling by a millisecond changes nothing.
  static constexpr int kStepMs = 10, kSettleSeconds = 3;
  // A resend takes a round trip (assumed short until one has been measured), the wait for the next
  // report that carries the request, and a margin for the sender.
  static constexpr int kAssumedRttMs = 20, kReportIntervalMs = 100, kResendMarginMs = 20;

  // A stream that waits longer than this in a queue on the way comes over a full link: lost packets
  // are not asked for again, as each resend would wait in the same queue, come too late and add to
  // what fills it. The link counts as full until its queue has stayed under half that for
  // kSettleSeconds: a queue that has just drained fills again while the sender finds its rate.
  static constexpr double kFullQueueMs = 80;
  // So is a second in which at least this many resends were asked for, none came in time, and at
  // least half as many packets came too late or were lost for good: the queue overflows at its
  // bursts (key frames), though the second's shortest wait may still be short, and the resends wait
  // behind them. Random loss on a link with room gets most resends in time; what the server itself
  // lost on its way in it asks the sender for and passes on as a plain packet, which no count tells
  // from the first, and which comes in time too.
  static constexpr std::uint64_t kFutileResends = 10;
  // A resend's round trip is the lowest measured in this many seconds, plus the queue now: the
  // measured one is an average, which keeps a queue's delay long after the queue has gone.
  static constexpr std::size_t kRoundTripWindowSeconds = 60;

  // resends: whether this buffer asks for lost packets (audio is not resent: its losses need no room).
  explicit LatencyController(bool resends = true) : resends_(resends), latencyMs_(floorMs()) {}
  // The counts one second after the previous call, the queue the stream's packets waited in in that
  // second and the longest of its glances (ms; see QueueDelay); returns the latency to use.
  int update(const JitterCounts& counts, double queueMs = 0, double longestGlanceMs = 0);
  int latencyMs() const { return latencyMs_; }
  // The latency as the last update would have set it without room for resends.
  int latencyWithoutResendsMs() const { return withoutResendsMs_; }
  bool streamIsResent() const { return resends_; }
  // Whether lost packets are to be asked for now.
  bool asksForLostPackets() const { return resends_ && !linkFull_; }
  // The least latency: a picture's floor for the video, which is resent, a packet's for the sound.
  int floorMs() const { return resends_ ? kMinMs : kSoundMinMs; }

 private:
  bool resends_;
  bool linkFull_ = false;
  int secondsShortQueue_ = 0;  // in a row with the queue under half of kFullQueueMs
  RecentLowest<double> roundTrips_{kRoundTripWindowSeconds};
  JitterCounts previous_;
  int secondsSinceLoss_ = kLossMemorySeconds;
  int secondsBelow_ = 0;  // in a row in which less latency was needed than was set
  int latencyMs_;
  int withoutResendsMs_ = floorMs();
};

// Turns a jitter buffer's resends off, and their room, the moment a glance at its queue shows the link
// full, between two adjustments: a queue that builds up fast overflows within the second, and every
// packet asked for again meanwhile is resent into the same queue. The tuner says after each
// adjustment what to turn off.
class ResendSwitch {
 public:
  explicit ResendSwitch(GstElement* buffer) : buffer_(GST_ELEMENT(gst_object_ref(buffer))) {}
  ~ResendSwitch() { gst_object_unref(buffer_); }
  ResendSwitch(const ResendSwitch&) = delete;
  ResendSwitch& operator=(const ResendSwitch&) = delete;

  // Whether the buffer asks for lost packets now, and its latency without room for them.
  void set(bool resending, int latencyWithoutResendsMs);
  // Streaming thread: a glance saw the packets wait glanceMs in a queue.
  void glanced(double glanceMs);

 private:
  std::mutex mutex_;
  GstElement* buffer_;
  bool resending_ = false;
  int withoutResendsMs_ = 0;
};

// Sets whether a jitter buffer asks for lost packets, whenever that changes. A packet counts as lost
// only when a later one shows it missing: by default the buffer also gives up the next packet when it
// is later than the latency, and a sender that pauses for a moment (a browser under load, its picture
// 70 ms late) then has its next picture dropped, and every one after it broken until a key frame comes.
void AskForLostPackets(GstElement* buffer, bool ask);

// How far a stream's arrival jitter is above its lowest of the last kWindowSeconds: a link nearing
// full spreads a picture's packets out well before a queue stays on it, while a link's own jitter,
// however large, stays at its level.
class JitterRise {
 public:
  static constexpr std::size_t kWindowSeconds = 60;
  // Once a second: the jitter now, in ms; returns the rise, in ms.
  double update(double jitterMs);

 private:
  RecentLowest<double> calm_{kWindowSeconds};
};

// Watches the jitter buffers a webrtcbin makes and retunes each of them on every adjust().
class JitterTuner {
 public:
  // Each change of the resent video's latency is logged, with what repaired it, as the name's.
  JitterTuner(sdk::EngineLog& log, std::string name) : log_(log), name_(std::move(name)) {}
  ~JitterTuner() { detach(); }
  JitterTuner(const JitterTuner&) = delete;
  JitterTuner& operator=(const JitterTuner&) = delete;

  // Before the webrtcbin makes its streams. Lost packets of the streams in resent (SSRCs) are asked
  // for again.
  void attach(GstElement* webrtc, std::set<guint> resent);
  void detach();
  // Reads every jitter buffer's counts and sets its latency.
  void adjust();
  // What the streams that are resent (the video) did, as of the last adjust().
  struct ResentStreams {
    // Their counts summed: packets pushed, lost and asked for again.
    JitterCounts counts;
    // The longest queue on the way of one of them in the second before, in ms.
    double queueMs = 0;
    // The largest rise of one's arrival jitter (see JitterRise), in ms.
    double jitterRiseMs = 0;
  };
  // Any thread.
  ResentStreams resentStreams();
  // Whether any buffer (sound or video) passed packets on in the second before the last adjust().
  // Any thread.
  bool packetsCame();

 private:
  struct Tuned {
    GstElement* buffer;
    LatencyController controller;
    std::shared_ptr<QueueDelay> queue;           // of a resent stream; fed by a probe on the buffer's input
    std::shared_ptr<ArrivalJitter> jitter;       // of a resent stream, fed by the same probe
    std::shared_ptr<ResendSwitch> resendSwitch;  // of a resent stream, worked by the same probe
    gulong probe = 0;
    JitterRise jitterRise;
  };
  static void OnNewJitterBuffer(GstElement* rtpbin, GstElement* buffer, guint session, guint ssrc, gpointer self);

  sdk::EngineLog& log_;
  std::string name_;
  std::mutex mutex_;
  GstElement* rtpbin_ = nullptr;
  std::set<guint> resent_;
  std::vector<Tuned> buffers_;
  ResentStreams lastSecond_;
  std::uint64_t pushed_ = 0;  // by every buffer, as of the last adjust()
  bool packetsCame_ = false;
};

}  // namespace quelvo::live
