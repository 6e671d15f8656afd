#include "live/adapt/send_rate.h"

#include <algorithm>

namespace quelvo::live {
namespace {

// A queue that shrank by over kDrainingMs since the last second is one the rate already drains.
bool Draining(double nowMs, double beforeMs) { return nowMs < beforeMs - SendRateController::kDrainingMs; }

}  // namespace

void ReceiverReports::add(const ReceiverReports& told) {
  loss = std::max(loss, told.loss);
  auto keepWorst = [](std::optional<double>& kept, const std::optional<double>& more) {
    if (more) kept = std::max(kept.value_or(0), *more);
  };
  keepWorst(queueMs, told.queueMs);
  keepWorst(jitterRiseMs, told.jitterRiseMs);
}

bool SendRateController::receiverQueueFilling(double receiverQueueMs) const {
  return receiverQueueMs > kReceiverQueueMs && !Draining(receiverQueueMs, receiverQueueMs_);
}

SendRateController::SendRateController(int maxKbps)
    : min_(std::max(50, maxKbps / 5)), max_(std::max(maxKbps, 50)), target_(max_) {}

int SendRateController::update(const UplinkReports& uplink, const ReceiverReports& receivers, double sentKbps,
                               bool downlinkTroubled) {
  double uplinkLoss = 0;
  std::int64_t expected = uplink.expected - previous_.expected, lost = uplink.lost - previous_.lost;
  // No new report, or a stream that began or ended since the last call: the uplink tells nothing now.
  if (expected > 0 && lost >= 0) uplinkLoss = std::min(static_cast<double>(lost) / static_cast<double>(expected), 1.0);
  double loss = std::max(uplinkLoss, std::clamp(receivers.loss, 0.0, 1.0));
  previous_ = uplink;

  double queueMs = 0;
  bool draining = false;
  if (uplink.roundTripMs > 0) {
    draining = !roundTrips_.empty() && Draining(uplink.roundTripMs, roundTrips_.latest());
    roundTrips_.add(uplink.roundTripMs);
    queueMs = uplink.roundTripMs - roundTrips_.lowest();
  }
  bool queueFilling = queueMs > kQueueMs && !draining && (uplinkLoss > kOverflowLoss || !downlinkTroubled);
  bool receiverQueueFills = receivers.queueMs && receiverQueueFilling(*receivers.queueMs);
  auto remember = [](int& secondsSince, bool seen) {
    secondsSince = seen ? 0 : std::min(secondsSince + 1, kMemorySeconds);
  };
  remember(secondsSinceQueue_, queueFilling || receiverQueueFills);
  remember(secondsSinceUplinkLoss_, uplinkLoss > 0);
  receiverQueueMs_ = receivers.queueMs.value_or(receiverQueueMs_);
  receiverJitterRiseMs_ = receivers.jitterRiseMs.value_or(receiverJitterRiseMs_);

  if (settling_ > 0) {
    --settling_;
  } else if (loss > kCongestedLoss || queueFilling || receiverQueueFills) {
    // Cuts in a row, with no climb between them, answer one fill: the rate that filled the link is
    // the first one's. A later cut still meets the queue the first left.
    if (climbedSinceCut_) congestedAt_ = target_;
    climbedSinceCut_ = false;
    target_ *= loss > kCongestedLoss ? 1 - loss / 2 : kQueueCut;
    if (sentKbps > 0) target_ = std::min(target_, kQueueCut * sentKbps * (1 - loss));
    settling_ = kSettleSeconds;
  } else if (loss < kCleanLoss && queueMs < kQueueMs / 2 && receiverQueueMs_ < kReceiverQueueMs / 2 &&
             receiverJitterRiseMs_ < kRisingJitterMs) {
    bool near = target_ > (1 - kNearBelow) * congestedAt_ && target_ < (1 + kNearAbove) * congestedAt_;
    target_ = near ? target_ + kNearClimb * max_ : target_ * kClimb;
    climbedSinceCut_ = true;
  }
  target_ = std::clamp(target_, min_, max_);
  return targetKbps();
}

}  // namespace quelvo::live
