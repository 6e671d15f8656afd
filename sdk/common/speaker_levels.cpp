/*
 * Keeps the highest sample peak per speaker until take() hands the peaks over and starts a new
 * interval; a mutex guards the map they share.
 */
#include "common/speaker_levels.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace quelvo::sdk {

void SpeakerLevels::add(rtc::uid_t uid, const media::IAudioFrameObserver::AudioFrame& frame) {
  if (frame.bytesPerSample != 2 || !frame.buffer || frame.samples <= 0 || frame.channels <= 0) return;
  const auto* samples = static_cast<const std::int16_t*>(frame.buffer);
  int peak = 0;
  for (int i = 0; i < frame.samples * frame.channels; ++i) peak = std::max(peak, std::abs(int{samples[i]}));
  // Scales full 16-bit amplitude to 255: a peak of 16384 gives 127.
  auto level = static_cast<unsigned>(std::min(255, peak * 255 / 32767));
  std::lock_guard lock(mutex_);
  unsigned& kept = peaks_[uid];
  kept = std::max(kept, level);
}

std::vector<rtc::AudioVolumeInfo> SpeakerLevels::take(int& loudest) {
  std::map<rtc::uid_t, unsigned> peaks;
  {
    std::lock_guard lock(mutex_);
    // Swapping empties the shared map and keeps the lock short, so add() need not wait while the
    // list is built.
    peaks.swap(peaks_);
  }
  std::vector<rtc::AudioVolumeInfo> speakers;
  loudest = 0;
  for (const auto& [uid, peak] : peaks) {
    speakers.push_back({uid, peak});
    loudest = std::max(loudest, static_cast<int>(peak));
  }
  return speakers;
}

}  // namespace quelvo::sdk
