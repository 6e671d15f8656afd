#include "live/adapt/receiver_claims.h"

#include <algorithm>
#include <vector>

namespace quelvo::live {
namespace {

// The median, of an even count the lower (milder) of the two in the middle; nothing of none.
std::optional<double> Median(std::vector<double> values) {
  if (values.empty()) return std::nullopt;
  auto middle = values.begin() + static_cast<std::ptrdiff_t>((values.size() - 1) / 2);
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}

}  // namespace

void ReceiverClaims::told(std::uint32_t receiver, const ReceiverReports& claim, std::int64_t nowUs) {
  Claim& kept = claims_[receiver];
  bool current = nowUs - kept.atUs < kCurrentUs;
  // Two states before one adaptation: the worst of both, as its loss is not yet counted.
  if (current && !kept.lossTaken) {
    kept.told.add(claim);
  } else {
    kept.told = claim;
  }
  kept.atUs = nowUs;
  kept.lossTaken = false;
}

ReceiverReports ReceiverClaims::median(std::int64_t nowUs) const {
  std::vector<double> losses, queues, jitters;
  for (const auto& [receiver, claim] : claims_) {
    if (nowUs - claim.atUs >= kCurrentUs) continue;
    losses.push_back(claim.lossTaken ? 0 : claim.told.loss);
    if (claim.told.queueMs) queues.push_back(*claim.told.queueMs);
    if (claim.told.jitterRiseMs) jitters.push_back(*claim.told.jitterRiseMs);
  }
  return {Median(losses).value_or(0), Median(queues), Median(jitters)};
}

ReceiverReports ReceiverClaims::take(std::int64_t nowUs) {
  ReceiverReports figures = median(nowUs);
  for (auto it = claims_.begin(); it != claims_.end();) {
    if (nowUs - it->second.atUs >= kCurrentUs) {
      it = claims_.erase(it);
    } else {
      it->second.lossTaken = true;
      ++it;
    }
  }
  return figures;
}

std::optional<double> ReceiverClaims::queueMs(std::int64_t nowUs) const { return median(nowUs).queueMs; }

}  // namespace quelvo::live
