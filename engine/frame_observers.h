// The frame observers: they trace every audio and video frame (to the trace output, only when someone
// reads it) and turn every captured video frame grey: the call window's video filter.
#pragma once

#include "quelvo/media.h"

class QuelvoAudioFrameObserver : public quelvo::media::IAudioFrameObserver {
 public:
  bool onRecordAudioFrame(AudioFrame& audioFrame) override;
  bool onPlaybackAudioFrame(AudioFrame& audioFrame) override;
  bool onPlaybackAudioFrameBeforeMixing(unsigned int uid, AudioFrame& audioFrame) override;
};

class QuelvoVideoFrameObserver : public quelvo::media::IVideoFrameObserver {
 public:
  bool onCaptureVideoFrame(VideoFrame& videoFrame) override;
  bool onRenderVideoFrame(unsigned int uid, VideoFrame& videoFrame) override;
};

// The process-wide observers.
QuelvoAudioFrameObserver& AudioFrameObserver();
QuelvoVideoFrameObserver& VideoFrameObserver();

// Attaches both observers to the engine's media engine, or detaches them (nullptr); nothing happens
// when the engine offers no media engine.
void RegisterFrameObservers(bool attach);
