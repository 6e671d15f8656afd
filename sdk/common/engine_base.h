// What both engine backends answer alike: the interfaces they hand out and the checks before a join.
#pragma once

#include "common/device_managers.h"
#include "common/engine_parameters.h"
#include "common/media_engine.h"
#include "quelvo/rtc_engine.h"

namespace quelvo::sdk {

// queryInterface for an engine that is a parameter, device and observer target.
template <typename Engine>
int QueryEngineInterface(Engine& engine, int iid, void** inter) {
  if (!inter) return rtc::ERR_INVALID_ARGUMENT;
  switch (iid) {
    case rtc::QUELVO_IID_AUDIO_DEVICE_MANAGER:
      *inter = static_cast<rtc::IAudioDeviceManager*>(new AudioDeviceManager(engine));
      return rtc::ERR_OK;
    case rtc::QUELVO_IID_VIDEO_DEVICE_MANAGER:
      *inter = static_cast<rtc::IVideoDeviceManager*>(new VideoDeviceManager(engine));
      return rtc::ERR_OK;
    case rtc::QUELVO_IID_RTC_ENGINE_PARAMETER:
      *inter = static_cast<rtc::IRtcEngineParameter*>(new EngineParameters(engine));
      return rtc::ERR_OK;
    case rtc::QUELVO_IID_MEDIA_ENGINE:
      *inter = static_cast<media::IMediaEngine*>(new MediaEngine(engine));
      return rtc::ERR_OK;
    default: *inter = nullptr; return rtc::ERR_NOT_SUPPORTED;
  }
}

// The longest application id and channel name, in bytes.
constexpr std::size_t kMaxNameBytes = 127;

struct JoinRefusal {
  int code;         // ERR_OK: the join may go ahead
  const char* why;  // for onError
};

// Whether a join can start: an application id was given at initialisation and the name fits.
JoinRefusal CheckJoin(bool appIdValid, const char* channelName);

// Whether a canvas can be set up: a known render mode for a view (none unbinds), and a user for a
// remote canvas.
bool IsValidCanvas(const rtc::VideoCanvas& canvas, bool remote);

}  // namespace quelvo::sdk
