// Basic types, result codes and enumerations shared by every part of the RTC SDK.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quelvo {

namespace util {

// A text owned by the engine; the caller releases it.
class IString {
 public:
  virtual const char* c_str() = 0;
  virtual void release() = 0;

 protected:
  virtual ~IString() = default;
};

}  // namespace util

namespace rtc {

using uid_t = unsigned int;
// A render target: the handle of a view registered as a video sink (video_sink.h).
using view_t = std::uintptr_t;

// Results: 0 means accepted; every other value is a refusal with one of these reasons.
enum ERROR_CODE_TYPE {
  ERR_OK = 0,
  ERR_FAILED = 1,
  ERR_INVALID_ARGUMENT = 2,
  ERR_NOT_READY = 3,
  ERR_NOT_SUPPORTED = 4,
  ERR_REFUSED = 5,
  ERR_NOT_INITIALIZED = 7,
  ERR_INVALID_APP_ID = 101,
  ERR_INVALID_CHANNEL_NAME = 102,
  ERR_UID_CONFLICT = 103,
  ERR_CONNECTION_FAILED = 104,
  ERR_DATA_STREAM_TOO_LONG = 105,
  ERR_UNKNOWN_PARAMETER = 106,
  ERR_INVALID_PARAMETER_VALUE = 107,
  ERR_NOT_IN_CHANNEL = 113,
};

// Video profiles: a fixed size and frame rate each. See docs/sdk.md for the table.
enum VIDEO_PROFILE_TYPE {
  VIDEO_PROFILE_120P = 0,      // 160 x 120, 15 fps
  VIDEO_PROFILE_180P = 10,     // 320 x 180, 15 fps
  VIDEO_PROFILE_240P = 20,     // 320 x 240, 15 fps
  VIDEO_PROFILE_360P = 30,     // 640 x 360, 15 fps
  VIDEO_PROFILE_480P = 40,     // 640 x 480, 15 fps (the call window's profile)
  VIDEO_PROFILE_480P_30 = 45,  // 640 x 480, 30 fps
  VIDEO_PROFILE_720P = 50,     // 1280 x 720, 15 fps
  VIDEO_PROFILE_720P_30 = 55,  // 1280 x 720, 30 fps
};

struct VideoProfileSize {
  int width;
  int height;
  int frameRate;
};

// The size and rate of a profile; false for a value that is not in the table.
inline bool videoProfileSize(int profile, VideoProfileSize& out) {
  switch (profile) {
    case VIDEO_PROFILE_120P: out = {160, 120, 15}; return true;
    case VIDEO_PROFILE_180P: out = {320, 180, 15}; return true;
    case VIDEO_PROFILE_240P: out = {320, 240, 15}; return true;
    case VIDEO_PROFILE_360P: out = {640, 360, 15}; return true;
    case VIDEO_PROFILE_480P: out = {640, 480, 15}; return true;
    case VIDEO_PROFILE_480P_30: out = {640, 480, 30}; return true;
    case VIDEO_PROFILE_720P: out = {1280, 720, 15}; return true;
    case VIDEO_PROFILE_720P_30: out = {1280, 720, 30}; return true;
    default: return false;
  }
}

enum RENDER_MODE_TYPE {
  RENDER_MODE_HIDDEN = 1,  // fill the view, cropping what does not fit
  RENDER_MODE_FIT = 2,     // show the whole picture, with bars where the shapes differ
};

enum USER_OFFLINE_REASON_TYPE {
  USER_OFFLINE_QUIT = 0,
  USER_OFFLINE_DROPPED = 1,
};

enum MEDIA_DEVICE_TYPE {
  UNKNOWN_AUDIO_DEVICE = -1,
  AUDIO_PLAYOUT_DEVICE = 0,
  AUDIO_RECORDING_DEVICE = 1,
  VIDEO_RENDER_DEVICE = 2,
  VIDEO_CAPTURE_DEVICE = 3,
};

enum MEDIA_DEVICE_STATE_TYPE {
  MEDIA_DEVICE_STATE_ACTIVE = 1,
  MEDIA_DEVICE_STATE_DISABLED = 2,
  MEDIA_DEVICE_STATE_NOT_PRESENT = 4,
  MEDIA_DEVICE_STATE_UNPLUGGED = 8,
};

enum QUALITY_TYPE {
  QUALITY_UNKNOWN = 0,
  QUALITY_EXCELLENT = 1,
  QUALITY_GOOD = 2,
  QUALITY_POOR = 3,
  QUALITY_BAD = 4,
  QUALITY_VBAD = 5,
  QUALITY_DOWN = 6,
};

enum INTERFACE_ID_TYPE {
  QUELVO_IID_AUDIO_DEVICE_MANAGER = 1,
  QUELVO_IID_VIDEO_DEVICE_MANAGER = 2,
  QUELVO_IID_RTC_ENGINE_PARAMETER = 3,
  QUELVO_IID_MEDIA_ENGINE = 4,
};

constexpr std::size_t MAX_DEVICE_ID_LENGTH = 128;

}  // namespace rtc
}  // namespace quelvo
