// The media engine shared by the engine backends: hands the frame observers to the engine.
#pragma once

#include "quelvo/media.h"
#include "quelvo/rtc_base.h"

namespace quelvo::sdk {

// What an engine offers its media engine. Observers may change while frames flow.
class ObserverTarget {
 public:
  virtual void setAudioObserver(media::IAudioFrameObserver* observer) = 0;
  virtual void setVideoObserver(media::IVideoFrameObserver* observer) = 0;

 protected:
  ~ObserverTarget() = default;
};

class MediaEngine final : public media::IMediaEngine {
 public:
  explicit MediaEngine(ObserverTarget& engine) : engine_(engine) {}
  int registerAudioFrameObserver(media::IAudioFrameObserver* observer) override {
    engine_.setAudioObserver(observer);
    return rtc::ERR_OK;
  }
  int registerVideoFrameObserver(media::IVideoFrameObserver* observer) override {
    engine_.setVideoObserver(observer);
    return rtc::ERR_OK;
  }
  void release() override { delete this; }

 private:
  ~MediaEngine() override = default;
  ObserverTarget& engine_;
};

}  // namespace quelvo::sdk
