#include "live/adapt/arrival_jitter.h"

#include <cmath>
#include <cstdlib>

namespace quelvo::live {

void ArrivalJitter::arrived(std::int64_t arrivalUs, std::uint16_t sequence, std::uint32_t rtpTime) {
  std::lock_guard lock(mutex_);
  if (newest_) {
    // Signed differences: the numbers and the time wrap.
    int ahead = static_cast<std::int16_t>(static_cast<std::uint16_t>(sequence - newest_->sequence));
    bool restarted = std::abs(ahead) >= kRestartPackets;
    if (!restarted && ahead <= 0) return;  // behind the newest, or a second time: no measure of the link
    if (!restarted) {
      double sentUs = static_cast<double>(static_cast<std::int32_t>(rtpTime - newest_->rtpTime)) * 1e6 / clockRate_;
      double spreadUs = std::abs(static_cast<double>(arrivalUs - newest_->arrivalUs) - sentUs);
      jitterUs_ += (spreadUs - jitterUs_) / 16;
    }
  }
  newest_ = Packet{arrivalUs, sequence, rtpTime};
}

double ArrivalJitter::jitterMs() {
  std::lock_guard lock(mutex_);
  return jitterUs_ / 1000;
}

}  // namespace quelvo::live
