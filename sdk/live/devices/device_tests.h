// The device tests: the microphone test reports the level of the current microphone at an interval;
// the speaker test plays a WAVE file on the current speaker, over and over, until stopped.
#pragma once

#include <gst/gst.h>

#include <functional>
#include <string>

#include "live/gst/watched_pipeline.h"

namespace quelvo::live {

class MicrophoneTest {
 public:
  using LevelHandler = std::function<void(int volume)>;  // 0 to 255, on the control thread
  // source is taken over; gain 0 to 255 scales what the microphone hears (255 leaves it as it is).
  bool start(GstElement* source, int gain, int intervalMs, GMainContext* control, LevelHandler onLevel);
  void stop() { pipeline_.stop(); }
  bool running() const { return pipeline_.running(); }
  void setGain(int gain);

 private:
  WatchedPipeline pipeline_;
};

class SpeakerTest {
 public:
  // sink is taken over; volume 0 to 255.
  bool start(const std::string& wavePath, GstElement* sink, int volume, GMainContext* control);
  void stop() { pipeline_.stop(); }
  bool running() const { return pipeline_.running(); }
  void setVolume(int volume);

 private:
  WatchedPipeline pipeline_;
};

// The level element's loudness (dB, 0 is full scale) as a volume from 0 to 255, over a 60 dB range.
int VolumeFromDecibels(double decibels);

}  // namespace quelvo::live
