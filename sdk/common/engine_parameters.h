// The parameter interface shared by the engine backends: the keys and JSON texts listed in
// docs/sdk.md, applied to the engine through ParameterTarget. It answers 0 only when it acted; unknown
// keys and malformed values are refused and written to the engine log.
#pragma once

#include <string>

#include "common/engine_log.h"
#include "quelvo/rtc_engine.h"

namespace quelvo::sdk {

// What an engine offers its parameter interface.
class ParameterTarget {
 public:
  virtual void setLocalAudioMuted(bool muted) = 0;
  virtual void setLocalVideoSent(bool sent) = 0;
  virtual void setRemoteAudioMuted(bool muted) = 0;
  // No remote user's video is received (paused at the server) while muted.
  virtual void setRemoteVideoMuted(bool muted) = 0;
  // False when the window cannot be captured.
  virtual bool startScreenCapture(unsigned window) = 0;
  virtual void stopScreenCapture() = 0;
  virtual bool openLog(const std::string& path) = 0;
  virtual void setVolumeIndication(int intervalMs) = 0;
  // A remote user's own playback volume, 0 to 200 per cent of what is received.
  virtual void setUserVolume(rtc::uid_t uid, int percent) = 0;
  virtual EngineLog& log() = 0;

 protected:
  ~ParameterTarget() = default;
};

class EngineParameters final : public rtc::IRtcEngineParameter {
 public:
  explicit EngineParameters(ParameterTarget& engine) : engine_(engine) {}
  int setBool(const char* key, bool value) override;
  int setInt(const char* key, int value) override;
  int setUInt(const char* key, unsigned int value) override;
  int setString(const char* key, const char* value) override;
  int setObject(const char* key, const char* jsonValue) override;
  int setParameters(const char* jsonText) override;
  int convertPath(const char* filePath, util::IString** converted) override;
  void release() override { delete this; }

 private:
  ~EngineParameters() override = default;
  int unknown(const char* call, const char* key);

  ParameterTarget& engine_;
};

}  // namespace quelvo::sdk
