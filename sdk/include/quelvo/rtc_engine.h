// The engine itself, its parameter interface and the factory that chooses the backend.
#pragma once

#include "quelvo/rtc_base.h"
#include "quelvo/rtc_events.h"

namespace quelvo::rtc {

struct RtcEngineContext {
  IRtcEngineEventHandler* eventHandler;
  const char* appId;  // credential: never logged or shown in clear
};

struct VideoCanvas {
  view_t view;     // 0: no view (stops rendering)
  int renderMode;  // RENDER_MODE_TYPE
  uid_t uid;       // 0 for the local video
  void* priv;
};

// Keys and JSON texts that change how the engine works (docs/sdk.md lists the keys). 0 = acted.
class IRtcEngineParameter {
 public:
  virtual int setBool(const char* key, bool value) = 0;
  virtual int setInt(const char* key, int value) = 0;
  virtual int setUInt(const char* key, unsigned int value) = 0;
  virtual int setString(const char* key, const char* value) = 0;
  virtual int setObject(const char* key, const char* jsonValue) = 0;
  virtual int setParameters(const char* jsonText) = 0;
  // The engine's own form of a file path; the caller releases the text.
  virtual int convertPath(const char* filePath, util::IString** converted) = 0;
  virtual void release() = 0;

 protected:
  virtual ~IRtcEngineParameter() = default;
};

class IRtcEngine {
 public:
  // Stops every thread and frees the engine; no callback comes afterwards.
  virtual void release() = 0;
  virtual int initialize(const RtcEngineContext& context) = 0;
  virtual int enableVideo() = 0;
  virtual int enableLastmileTest() = 0;
  virtual int setVideoProfile(int profile, bool swapWidthAndHeight) = 0;
  virtual int setupLocalVideo(const VideoCanvas& canvas) = 0;
  virtual int setupRemoteVideo(const VideoCanvas& canvas) = 0;
  virtual int startPreview() = 0;
  virtual int stopPreview() = 0;
  // uid 0: the engine picks one and reports it in onJoinChannelSuccess.
  virtual int joinChannel(const char* channelKey, const char* channelName, const char* info, uid_t uid) = 0;
  virtual int leaveChannel() = 0;
  // id is an INTERFACE_ID_TYPE; the caller releases what it gets.
  virtual int queryInterface(int iid, void** inter) = 0;
  virtual int createDataStream(int* streamId, bool reliable, bool ordered) = 0;
  // At most 256 bytes, sent as they are to every other user of the channel.
  virtual int sendStreamMessage(int streamId, const char* data, std::size_t length) = 0;

 protected:
  virtual ~IRtcEngine() = default;
};

constexpr std::size_t MAX_STREAM_MESSAGE_LENGTH = 256;

}  // namespace quelvo::rtc

// Creates an engine of the backend named by QUELVO_ENGINE ("sim"; "live" once it exists).
// Returns nullptr (and says why on stderr) for an unknown backend.
quelvo::rtc::IRtcEngine* createRtcEngine();
