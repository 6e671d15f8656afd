// What a call needs of the engine, split by the thread it is asked on.
#pragma once

#include <gst/gst.h>

#include "live/webrtc/publisher.h"
#include "quelvo/rtc_engine.h"

namespace quelvo::live {

// What a call asks of the engine, on the control thread.
class CallHost {
 public:
  virtual rtc::IRtcEngineEventHandler* handler() = 0;
  // How to publish now (the microphone element is new and taken over).
  virtual Publisher::Settings publisherSettings() = 0;
  // A new element for the current playback device.
  virtual GstElement* createSpeaker() = 0;
  // A new source that hears what the current playback device plays (null when nothing can), for the
  // echo canceller.
  virtual GstElement* createSpeakerMonitor() = 0;
  virtual int playbackVolume() = 0;
  // The user's own playback volume, in per cent of what is received (100 unless the program set one).
  virtual int userVolume(rtc::uid_t uid) = 0;
  virtual bool playbackMuted() = 0;
  // Whether a view is set up for the user's video.
  virtual bool remoteViewSet(rtc::uid_t uid) = 0;
  // Whether the program wants no remote video at all.
  virtual bool remoteVideoMuted() = 0;

 protected:
  ~CallHost() = default;
};

// What a call hands the engine on its streaming threads: the observers' look at the media.
class CallMedia {
 public:
  // Whether a view showed the frame.
  virtual bool remoteFrame(rtc::uid_t uid, media::IVideoFrameObserver::VideoFrame& frame) = 0;
  virtual void recordedAudio(media::IAudioFrameObserver::AudioFrame& frame) = 0;
  virtual void playedAudio(rtc::uid_t uid, media::IAudioFrameObserver::AudioFrame& frame) = 0;

 protected:
  ~CallMedia() = default;
};

}  // namespace quelvo::live
