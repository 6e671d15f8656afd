/*
 * Gives the program one facade over the process's single engine, creating both on first use. Calls
 * go either straight to the engine or, for settings without a method of their own, through a
 * parameter object that WithParameters borrows for one call. Engine results of 0 become true, and
 * the facade remembers mute states, screen sharing and user volumes only once the engine has
 * accepted them. Events arrive at one static handler, whose target window can be changed at any
 * time.
 */
#include "engine_facade.h"

#include <QFile>
#include <QStandardPaths>
#include <cstdarg>
#include <cstdio>

#include "platform/paths.h"
#include "platform/resources.h"
#include "platform/text.h"

namespace {

constexpr std::size_t kIdBufferSize = 128;
constexpr std::size_t kPathBufferSize = 260;
constexpr std::size_t kParameterBufferSize = 512;

quelvo::rtc::IRtcEngine* processEngine = nullptr;
// Kept apart from the pointer because creation may yield null: the attempt is made once and not
// repeated on later calls.
bool engineCreated = false;
CQVEngineObject* facade = nullptr;

// Releases an engine-owned object when it goes out of scope.
template <typename T>
struct Released {
  T* object = nullptr;
  ~Released() {
    if (object) object->release();
  }
};

}  // namespace

CQVEngineEventHandler& CQVEngineObject::GetEventHandler() {
  // Built on first use and kept until the program ends, so the address handed to the engine
  // outlasts any facade.
  static CQVEngineEventHandler handler;
  return handler;
}

quelvo::rtc::IRtcEngine* CQVEngineObject::GetEngine() {
  if (!engineCreated) {
    processEngine = createRtcEngine();
    engineCreated = true;
  }
  return processEngine;
}

CQVEngineObject* CQVEngineObject::GetEngineObject() {
  if (!facade) facade = new CQVEngineObject();
  // The facade exists even when the engine could not be created; methods that need the engine test
  // for null themselves.
  GetEngine();
  return facade;
}

CQVEngineObject* CQVEngineObject::GetEngineObject(const QString& appId) {
  CQVEngineObject* object = GetEngineObject();
  if (quelvo::rtc::IRtcEngine* engine = GetEngine()) {
    // An id that does not fit is not cut: the engine gets none and refuses to join, with an error
    // event that says why.
    char buffer[kIdBufferSize] = {};
    bool fits = platform::ToUtf8(appId, buffer, sizeof buffer);
    // Runs on every call of this overload, not just the first, and its result is not passed on:
    // the caller gets the facade either way.
    engine->initialize(quelvo::rtc::RtcEngineContext{&GetEventHandler(), fits ? buffer : nullptr});
  }
  return object;
}

void CQVEngineObject::ReplaceEngineForTesting(quelvo::rtc::IRtcEngine* engine) {
  processEngine = engine;
  engineCreated = true;
  // The new engine starts with fresh mute flags and volumes. Facade pointers obtained earlier are
  // dangling from here on. The handler is static and survives, so its target is cleared
  // separately.
  delete facade;
  facade = nullptr;
  GetEventHandler().SetMsgReceiver(0);
}

void CQVEngineObject::SetMsgHandlerWnd(platform::HWND window) { GetEventHandler().SetMsgReceiver(window); }

platform::HWND CQVEngineObject::GetMsgHandlerWnd() const { return GetEventHandler().GetMsgReceiver(); }

// Runs call on a parameter object obtained for this one use and released on return, so call must
// not keep the reference. False when there is no engine, no such object, or call returns anything
// but 0; in the first two cases call is not run.
template <typename Call>
bool CQVEngineObject::WithParameters(Call call) {
  quelvo::rtc::IRtcEngine* engine = GetEngine();
  Released<quelvo::rtc::IRtcEngineParameter> parameters;
  if (!engine ||
      engine->queryInterface(quelvo::rtc::QUELVO_IID_RTC_ENGINE_PARAMETER,
                             reinterpret_cast<void**>(&parameters.object)) ||
      !parameters.object)
    return false;
  return call(*parameters.object) == 0;
}

// The argument accepted is worked out before this body runs, so the engine has already answered.
// After a refused mute the flag still shows the earlier state.
bool CQVEngineObject::SetSwitch(bool& flag, bool value, bool accepted) {
  if (accepted) flag = value;
  return accepted;
}

QString LogFilePathBeside(const QString& executablePath) {
  QString path = platform::ReplaceFileName(executablePath, QStringLiteral("QuelvoSDK.log"));
  return path.replace(u'\\', u'/');
}

bool CQVEngineObject::SetLogFilePath() {
  // Beside the executable; where that folder is not the user's to write (an installed program), in
  // the user's runtime folder.
  QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  for (const QString& candidate :
       {LogFilePathBeside(platform::ExecutablePath()), runtime.isEmpty() ? QString() : runtime + "/QuelvoSDK.log"}) {
    char path[kPathBufferSize];
    // A missing runtime folder gives an empty candidate, and a path over 259 bytes does not fit
    // with its terminator; both are passed over.
    if (candidate.isEmpty() || !platform::ToUtf8(candidate, path, sizeof path)) continue;
    bool opened = WithParameters([&](quelvo::rtc::IRtcEngineParameter& parameters) {
      Released<quelvo::util::IString> converted;
      bool useConverted = parameters.convertPath(path, &converted.object) == 0 && converted.object;
      // The converted string is released when the lambda returns, after setString has used it. If
      // the conversion fails, the path goes in as it is.
      return parameters.setString("rtc.log_file", useConverted ? converted.object->c_str() : path);
    });
    if (opened) return true;
  }
  return false;
}

bool CQVEngineObject::EnableVideo() {
  quelvo::rtc::IRtcEngine* engine = GetEngine();
  return engine && engine->enableVideo() == 0;
}

bool CQVEngineObject::JoinChannel(const QString& channel, unsigned int uid) {
  quelvo::rtc::IRtcEngine* engine = GetEngine();
  if (!engine) return false;
  char name[kIdBufferSize] = {};
  if (!platform::ToUtf8(channel, name, sizeof name)) {
    // Cutting the name would join another channel: refuse, and say so as the engine would.
    GetEventHandler().onError(quelvo::rtc::ERR_INVALID_CHANNEL_NAME,
                              "join refused: the channel name is longer than 127 bytes");
    return false;
  }
  return engine->joinChannel(nullptr, name, nullptr, uid) == 0;
}

bool CQVEngineObject::MuteLocalAudio(bool mute) {
  const char* value = mute ? "true" : "false";
  return SetSwitch(localAudioMuted_, mute,
                   SetParametersFormatted("{\"rtc.audio.mute_me\":%s,\"che.audio.mute_me\":%s}", value, value));
}

bool CQVEngineObject::MuteLocalVideo(bool mute) {
  // The two keys have opposite senses: muting sends mute_me true and local.send false, unmuting
  // the reverse.
  return SetSwitch(localVideoMuted_, mute,
                   SetParametersFormatted("{\"rtc.video.mute_me\":%s,\"che.video.local.send\":%s}",
                                          mute ? "true" : "false", mute ? "false" : "true"));
}

bool CQVEngineObject::MuteAllRemoteAudio(bool mute) {
  return SetSwitch(allRemoteAudioMuted_, mute, WithParameters([&](quelvo::rtc::IRtcEngineParameter& p) {
                     return p.setBool("rtc.audio.mute_peers", mute);
                   }));
}

bool CQVEngineObject::MuteAllRemoteVideo(bool mute) {
  return SetSwitch(allRemoteVideoMuted_, mute, WithParameters([&](quelvo::rtc::IRtcEngineParameter& p) {
                     return p.setBool("rtc.video.mute_peers", mute);
                   }));
}

bool CQVEngineObject::EnableScreenCapture(platform::HWND window, bool enable) {
  return SetSwitch(screenCaptureEnabled_, enable, WithParameters([&](quelvo::rtc::IRtcEngineParameter& p) {
                     // X window ids are 32-bit, so the cast loses nothing. Stopping ignores window
                     // and sends true, since the key itself names the action.
                     return enable ? p.setUInt("che.video.start_screen_capture", static_cast<unsigned int>(window))
                                   : p.setBool("che.video.stop_screen_capture", true);
                   }));
}

void CQVEngineObject::LocalVideoPreview(platform::HWND view, bool enable) {
  quelvo::rtc::IRtcEngine* engine = GetEngine();
  if (!engine) return;
  if (enable) {
    // The canvas is set before the preview starts, so the first picture already has its view.
    engine->setupLocalVideo(quelvo::rtc::VideoCanvas{view, quelvo::rtc::RENDER_MODE_HIDDEN, 0, nullptr});
    engine->startPreview();
  } else {
    engine->stopPreview();
  }
}

int CQVEngineObject::CreateMessageStream() {
  // Stays 0 when there is no engine to fill it in.
  int streamId = 0;
  if (quelvo::rtc::IRtcEngine* engine = GetEngine()) engine->createDataStream(&streamId, true, true);
  return streamId;
}

bool CQVEngineObject::SendChatMessage(int streamId, const QString& text) {
  quelvo::rtc::IRtcEngine* engine = GetEngine();
  char bytes[quelvo::rtc::MAX_STREAM_MESSAGE_LENGTH];
  std::size_t length = 0;
  // A text longer than one message is refused whole rather than sent cut.
  if (!engine || !platform::ToUtf8Bytes(text, bytes, sizeof bytes, length)) return false;
  return engine->sendStreamMessage(streamId, bytes, length) == 0;
}

bool CQVEngineObject::ExtractWaveResource(int resourceId, const QString& path) {
  QByteArray sound = platform::LoadResource("WAVE", resourceId);
  if (sound.isEmpty()) return false;
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  // A short write counts as failure. QFile buffers its output, so a full disk may show only at
  // close; that is why the error is read afterwards.
  bool complete = file.write(sound) == sound.size();
  file.close();
  return complete && file.error() == QFileDevice::NoError;
}

bool CQVEngineObject::SetParametersFormatted(const char* format, ...) {
  char text[kParameterBufferSize];
  va_list args;
  va_start(args, format);
  // The buffer bounds the text to 511 bytes and a terminator; formats and values must stay within
  // that for the JSON to arrive whole.
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return WithParameters([&](quelvo::rtc::IRtcEngineParameter& p) { return p.setParameters(text); });
}

bool CQVEngineObject::SetUserVolume(unsigned int uid, int percent) {
  // For uid 7 at 40 percent the engine gets {"uid":7,"volume":40}. A refusal leaves the volume
  // remembered before.
  if (!SetObjectFormatted("che.audio.user_volume", "{\"uid\":%u,\"volume\":%d}", uid, percent)) return false;
  userVolumes_[uid] = percent;
  return true;
}

int CQVEngineObject::UserVolume(unsigned int uid) const {
  auto it = userVolumes_.find(uid);
  // A user whose volume was never set counts as 100; the lookup adds no entry.
  return it == userVolumes_.end() ? 100 : it->second;
}

bool CQVEngineObject::SetSpeakerLevelsInterval(int intervalMs) {
  // Remembered before the engine answers, unlike the switches, so a refused interval is still the
  // one on record. The microphone test writes the same key with values of its own.
  speakerLevelsMs_ = intervalMs;
  return SetObjectFormatted("che.audio.volume_indication", "{\"interval\":%d,\"smooth\":%d}", intervalMs, 3);
}

// Sets the JSON object under one key, where SetParametersFormatted sends a text that names its
// keys itself. The same 511-byte bound applies.
bool CQVEngineObject::SetObjectFormatted(const char* key, const char* format, ...) {
  char text[kParameterBufferSize];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return WithParameters([&](quelvo::rtc::IRtcEngineParameter& p) { return p.setObject(key, text); });
}
