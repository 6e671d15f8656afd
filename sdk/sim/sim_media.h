// The simulated engine's media engine: hands the frame observers to the engine.
#pragma once

#include "quelvo/media.h"
#include "sim_engine.h"

namespace quelvo::sim {

class SimMediaEngine final : public media::IMediaEngine {
 public:
  explicit SimMediaEngine(SimEngine& engine) : engine_(engine) {}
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
  ~SimMediaEngine() override = default;
  SimEngine& engine_;
};

}  // namespace quelvo::sim
