// How loud each speaker of a call was between two volume indications: the peak of the sound it
// played (a remote user) or recorded (the local user, uid 0), 0 to 255. Fed from the media threads,
// taken on the control thread.
#pragma once

#include <map>
#include <mutex>
#include <vector>

#include "quelvo/media.h"
#include "quelvo/rtc_events.h"

namespace quelvo::sdk {

class SpeakerLevels {
 public:
  // A frame of 16-bit samples; others are not measured.
  void add(rtc::uid_t uid, const media::IAudioFrameObserver::AudioFrame& frame);
  // Each speaker heard since the last take with its peak since then, and the loudest peak of all.
  std::vector<rtc::AudioVolumeInfo> take(int& loudest);

 private:
  std::mutex mutex_;
  std::map<rtc::uid_t, unsigned> peaks_;
};

}  // namespace quelvo::sdk
