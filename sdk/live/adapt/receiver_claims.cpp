#include "live/adapt/receiver_claims.h"

#include <algorithm>
#include <vector>

namespace quelvo::live {
namespace {

// The median, of an even count the lower (milder) of the two in the middle. A receiver that does not
// tell the figure counts as seeing none of it: otherwise one that does would decide alone. Nothing
// when none tells it.
std::optional<double> Median(const std::vector<std::optional<double>>& told) {
  if (std::none_of(told.begin(), told.end(), [](const std::optional<double>& value) { return value.has_value(); }))
    return std::nullopt;
  std::vector<double> values;
  for (const std::optional<double>& value : told) values.push_back(value.value_or(0));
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
  std::vector<std::optional<double>> losses, queues, jitters;
  for (const auto& [receiver, claim] : claims_) {
    if (nowUs - claim.atUs >= kCurrentUs) continue;
    losses.push_back(claim.lossTaken ? 0 : claim.told.loss);
    queues.push_back(claim.told.queueMs);
    jitters.push_back(claim.told.jitterRiseMs);
  }
  // Those that tell nothing (a browser, an engine not yet receiving our data) see nothing wrong.
  while (losses.size() < receivers_) {
    losses.push_back(0);
    queues.push_back(std::nullopt);
    jitters.push_back(std::nullopt);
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
