// How fast the publisher sends video: the encoder's target, set from what reaches the other end. The
// server's reports on what it received from us tell the loss and the round trip of the uplink; the
// receivers tell their own loss and queue in their state messages (the server passes none of their
// reports on).
// Congestion shows as a round trip that grows while a queue fills on the way, and loss when it
// overflows; random loss of a few per cent is repaired by resends and needs no slower stream. A queue
// on the way back (a full downlink) lengthens the round trip too; it shows first in what we receive
// ourselves, whose late packets are asked for again or lost.
#pragma once

#include <cstdint>
#include <optional>

#include "live/adapt/recent_lowest.h"

namespace quelvo::live {

// What the server's reports on our streams have said so far, summed over the streams.
struct UplinkReports {
  std::int64_t expected = 0, lost = 0;  // packets, since each stream began
  double roundTripMs = 0;               // the largest of the last reports; 0 before the first
};

// What receivers told in their state messages (one claim, or what their claims come to: see
// receiver_claims.h): the share of our video lost (0 to 1), how long it waited in queues on the way in
// their last second, and how far its arrival jitter rose above its calm level, in ms (nothing when no
// receiver told it lately).
struct ReceiverReports {
  double loss = 0;
  std::optional<double> queueMs;
  std::optional<double> jitterRiseMs;

  // Takes in what the receiver told again: the worst of each stays.
  void add(const ReceiverReports& told);
};

// Decides the video target once a second.
class SendRateController {
 public:
  // Loss above this share means the link is full: the rate comes down by half the loss.
  static constexpr double kCongestedLoss = 0.10;
  // Below this share, and with no queue, the rate climbs: by kClimb a second far from the rate that
  // last filled the link, and by kNearClimb of the highest rate a second near it: from kNearBelow
  // under it, which takes in a queue's cut (a fast climb from there refilled the queue within
  // seconds), to kNearAbove over it.
  static constexpr double kCleanLoss = 0.02;
  static constexpr double kClimb = 1.12, kNearClimb = 0.02, kNearBelow = 0.2, kNearAbove = 0.1;
  // A round trip this much above the lowest of the last kRoundTripWindow seconds is a queue on the
  // uplink when what we receive arrives clean, or when the uplink loses above kOverflowLoss (the
  // queue overflows): the rate comes down to kQueueCut of what got through.
  // A queue that shrinks (the round trip fell by over kDrainingMs since the last report) is one the
  // rate already drains: cutting again would undershoot the link.
  static constexpr double kQueueMs = 80, kQueueCut = 0.85, kOverflowLoss = 0.005, kDrainingMs = 20;
  // A receiver's queue above kReceiverQueueMs that is not draining is a full link on the way to it:
  // the same cut. It is the lowest delay of a second's packets, so jitter does not show in it.
  static constexpr double kReceiverQueueMs = 40;
  // A receiver whose arrival jitter rose over kRisingJitterMs above its calm level is on a link
  // nearing full: the rate holds. Climbing on filled the link again within seconds, each time
  // with a second or two of pictures too late to show.
  static constexpr double kRisingJitterMs = 8;
  static constexpr std::size_t kRoundTripWindow = 60;
  // A cut is given this long to show in the reports before the rate moves again.
  static constexpr int kSettleSeconds = 2;
  // The way counts as queued this long after a queue last showed on it (a queue comes back soon
  // after a cut has drained it, while the rate climbs again), and the uplink as losing this long
  // after the server last reported a loss.
  static constexpr int kMemorySeconds = 10;

  explicit SendRateController(int maxKbps);
  // One second's figures: the uplink's reports so far, what the receivers told since the last call,
  // the video rate sent in that second, and whether the video we receive had packets asked for again
  // or lost in it. Returns the target: on congestion no more than kQueueCut of what got through.
  int update(const UplinkReports& uplink, const ReceiverReports& receivers, double sentKbps, bool downlinkTroubled);
  int targetKbps() const { return static_cast<int>(target_); }
  // Whether a receiver's queue, as a state just told it, is to be answered at once rather than at
  // the next regular update: it fills (a cut would follow) and no earlier cut is settling.
  bool answersAtOnce(double receiverQueueMs) const { return settling_ == 0 && receiverQueueFilling(receiverQueueMs); }
  int minKbps() const { return static_cast<int>(min_); }
  // Whether a queue on the way to the receivers showed in the last kMemorySeconds updates, on the
  // uplink or as a receiver told it (which may be the uplink's too): whatever more is sent only
  // waits in it.
  bool queued() const { return secondsSinceQueue_ < kMemorySeconds; }
  // Whether the server reported packets of ours lost in the last kMemorySeconds updates (the sound's
  // tell it best: they are neither resent nor sent twice).
  bool uplinkLosing() const { return secondsSinceUplinkLoss_ < kMemorySeconds; }

 private:
  // Over kReceiverQueueMs and not draining since the queue last told.
  bool receiverQueueFilling(double receiverQueueMs) const;

  double min_, max_, target_;
  UplinkReports previous_;
  RecentLowest<double> roundTrips_{kRoundTripWindow};
  double receiverQueueMs_ = 0;       // the worst as last told
  double receiverJitterRiseMs_ = 0;  // the worst as last told
  int settling_ = 0;
  int secondsSinceQueue_ = kMemorySeconds, secondsSinceUplinkLoss_ = kMemorySeconds;
  double congestedAt_ = 0;  // the rate when the link was last found full
  bool climbedSinceCut_ = true;
};

}  // namespace quelvo::live
