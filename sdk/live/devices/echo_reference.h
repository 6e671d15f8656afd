// What the speaker plays, heard where the sound server mixes it, for the microphone's echo canceller.
// The canceller (webrtcdsp) finds this reference's probe by name and estimates the delay between the
// reference and its echo by itself, so the reference runs in a pipeline of its own: it may start,
// stop or move to another speaker while the call sends, without touching the sending pipeline.
// A canceller only cancels echo while its reference runs: one made while nothing hears the speaker
// only suppresses noise and controls the gain.
#pragma once

#include <gst/gst.h>

#include <functional>
#include <string>

#include "common/engine_log.h"
#include "live/gst/watched_pipeline.h"

namespace quelvo::live {

// The format both the canceller and its reference work in.
inline constexpr const char* kVoiceCaps = "audio/x-raw,format=S16LE,rate=48000,channels=1";

// A source that hears what speaker plays: the sound server's monitor of its device. Null when speaker
// is no sound-server device (nothing can hear it). Takes speaker over; it only tells the device.
GstElement* CreateSpeakerMonitor(GstElement* speaker);

class EchoReference {
 public:
  // onLost is called on the control thread when a running reference fails and stops.
  EchoReference(sdk::EngineLog& log, std::function<void()> onLost);
  ~EchoReference();
  EchoReference(const EchoReference&) = delete;
  EchoReference& operator=(const EchoReference&) = delete;

  // Hears monitor (taken over) from now on; null stops the reference. A reference that fails later
  // is logged and stopped, and onLost is told: the call goes on with the echo.
  void follow(GstElement* monitor, GMainContext* control);
  void stop();
  // Whether the reference runs, so that a canceller made now has something to cancel.
  bool hearing() const { return pipeline_.running(); }
  // The microphone's canceller (webrtcdsp) for the reference as it is now: it cancels the echo only
  // while the reference runs (hearing()), and says in the log which of the two it does.
  GstElement* createCanceller() const;

 private:
  sdk::EngineLog& log_;
  std::function<void()> onLost_;
  std::string name_;   // of the probe, unique in the process: the canceller finds the probe by it
  GstElement* probe_;  // outlives the pipelines it moves through: the canceller holds it from its start
  WatchedPipeline pipeline_;
};

}  // namespace quelvo::live
