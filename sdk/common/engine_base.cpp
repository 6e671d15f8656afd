/*
 * Checks canvases before storing them in canvases_, creates the interfaces that programs ask for
 * by id, and judges application ids and channel names. The objects from queryInterface keep a
 * reference to this engine and work through it, so the engine must outlive them. CheckJoin takes
 * the application id's verdict as a flag, so IsValidAppId has to run earlier.
 */
#include "common/engine_base.h"

#include <cstring>

namespace quelvo::sdk {
namespace {

// The uid test comes first, so a remote canvas must name a user even with view 0, where the render
// mode is ignored.
bool IsValidCanvas(const rtc::VideoCanvas& canvas, bool remote) {
  if (remote && canvas.uid == 0) return false;
  return !canvas.view || canvas.renderMode == rtc::RENDER_MODE_HIDDEN || canvas.renderMode == rtc::RENDER_MODE_FIT;
}

std::size_t Bytes(const char* text) { return text ? std::strlen(text) : 0; }

}  // namespace

int EngineBase::setupLocalVideo(const rtc::VideoCanvas& canvas) {
  if (!IsValidCanvas(canvas, false)) return rtc::ERR_INVALID_ARGUMENT;
  canvases_.setLocal(canvas);
  return rtc::ERR_OK;
}

int EngineBase::setupRemoteVideo(const rtc::VideoCanvas& canvas) {
  if (!IsValidCanvas(canvas, true)) return rtc::ERR_INVALID_ARGUMENT;
  canvases_.setRemote(canvas);
  return rtc::ERR_OK;
}

// Each successful call allocates a new object that the caller gives back through release(). The
// cast to the interface type precedes the conversion to void*, because the caller can only cast
// back to that exact type.
int EngineBase::queryInterface(int iid, void** inter) {
  if (!inter) return rtc::ERR_INVALID_ARGUMENT;
  switch (iid) {
    case rtc::QUELVO_IID_AUDIO_DEVICE_MANAGER:
      *inter = static_cast<rtc::IAudioDeviceManager*>(new AudioDeviceManager(*this));
      return rtc::ERR_OK;
    case rtc::QUELVO_IID_VIDEO_DEVICE_MANAGER:
      *inter = static_cast<rtc::IVideoDeviceManager*>(new VideoDeviceManager(*this));
      return rtc::ERR_OK;
    case rtc::QUELVO_IID_RTC_ENGINE_PARAMETER:
      *inter = static_cast<rtc::IRtcEngineParameter*>(new EngineParameters(*this));
      return rtc::ERR_OK;
    case rtc::QUELVO_IID_MEDIA_ENGINE:
      *inter = static_cast<media::IMediaEngine*>(new MediaEngine(*this));
      return rtc::ERR_OK;
    default: *inter = nullptr; return rtc::ERR_NOT_SUPPORTED;
  }
}

bool EngineBase::IsValidAppId(const char* appId) {
  std::size_t bytes = Bytes(appId);
  return bytes > 0 && bytes <= kMaxNameBytes;
}

// When both are bad, the application id decides the code. A null name counts as 0 bytes.
JoinRefusal EngineBase::CheckJoin(bool appIdValid, const char* channelName) {
  if (!appIdValid) return {rtc::ERR_INVALID_APP_ID, "join refused: the engine has no valid application id"};
  std::size_t nameBytes = Bytes(channelName);
  if (nameBytes == 0 || nameBytes > kMaxNameBytes)
    return {rtc::ERR_INVALID_CHANNEL_NAME, "join refused: a channel name has 1 to 127 bytes"};
  return {rtc::ERR_OK, nullptr};
}

}  // namespace quelvo::sdk
