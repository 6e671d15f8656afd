// What both engine backends do alike: the canvases that views are bound with, the interfaces they
// hand out, the frame observers, the log, and the checks of the application id and a join.
#pragma once

#include <atomic>
#include <cstddef>

#include "common/canvas_table.h"
#include "common/device_managers.h"
#include "common/engine_log.h"
#include "common/engine_parameters.h"
#include "common/media_engine.h"
#include "quelvo/rtc_engine.h"

namespace quelvo::sdk {

// The longest application id and channel name, in bytes.
constexpr std::size_t kMaxNameBytes = 127;

struct JoinRefusal {
  int code;         // ERR_OK: the join may go ahead
  const char* why;  // for onError
};

class EngineBase : public rtc::IRtcEngine, public ParameterTarget, public DeviceTarget, public ObserverTarget {
 public:
  int enableVideo() override { return rtc::ERR_OK; }
  // A view with a known render mode (view 0 unbinds); a remote canvas names its user.
  int setupLocalVideo(const rtc::VideoCanvas& canvas) override;
  int setupRemoteVideo(const rtc::VideoCanvas& canvas) override;
  // The device managers, the parameter interface and the media engine, all served by this engine.
  int queryInterface(int iid, void** inter) override;

  bool openLog(const std::string& path) override { return log_.open(path); }
  EngineLog& log() override { return log_; }
  void setAudioObserver(media::IAudioFrameObserver* observer) override { audioObserver_.store(observer); }
  void setVideoObserver(media::IVideoFrameObserver* observer) override { videoObserver_.store(observer); }

 protected:
  ~EngineBase() = default;

  // An application id has 1 to kMaxNameBytes bytes.
  static bool IsValidAppId(const char* appId);
  // Whether a join can start: a valid application id was given at initialisation and the name fits.
  static JoinRefusal CheckJoin(bool appIdValid, const char* channelName);

  CanvasTable canvases_;  // safe from any thread
  std::atomic<media::IAudioFrameObserver*> audioObserver_{nullptr};
  std::atomic<media::IVideoFrameObserver*> videoObserver_{nullptr};
  EngineLog log_;
};

}  // namespace quelvo::sdk
