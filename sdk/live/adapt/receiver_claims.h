// What the receivers of our video tell of it in their state messages, one claim per receiver, and the
// figures the send rate follows: for each, the median over the receivers that told anything lately (of
// an even number, the milder of the two in the middle; one that does not tell the figure counts as
// seeing none of it). So no one receiver, mistaken or lying, cuts the
// rate for all while the others receive well; with one receiver, what it tells is what counts.
// Receivers that tell nothing (browsers send no state) count as seeing nothing wrong.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>

#include "live/adapt/send_rate.h"

namespace quelvo::live {

class ReceiverClaims {
 public:
  // A claim counts for this long after it came: a receiver tells one a second.
  static constexpr std::int64_t kCurrentUs = 2'500'000;

  void told(std::uint32_t receiver, const ReceiverReports& claim, std::int64_t nowUs);
  // How many users receive our video, whether or not they tell of it.
  void setReceivers(std::size_t receivers) { receivers_ = receivers; }
  // The figures for one adaptation. A claim's loss (its loss since its previous state) counts in one
  // adaptation only; its queue and jitter count while the claim is current.
  ReceiverReports take(std::int64_t nowUs);
  // The receivers' queue as it stands, for a state that tells a filling queue between adaptations.
  std::optional<double> queueMs(std::int64_t nowUs) const;

 private:
  struct Claim {
    ReceiverReports told;
    std::int64_t atUs = 0;
    bool lossTaken = false;
  };
  ReceiverReports median(std::int64_t nowUs) const;

  std::map<std::uint32_t, Claim> claims_;
  std::size_t receivers_ = 0;
};

}  // namespace quelvo::live
