/*
 * Turns each engine call into one line of text, appends it to a shared list and answers with the
 * result programmed for that call's name, or 0. queryInterface hands out small objects that feed
 * the same list through a reference to the engine, so calls on them and on the engine keep one
 * common order. Those objects delete themselves in release() and must not outlive the engine,
 * whose live count they lower as they go. One mutex guards the lists and maps, while the live
 * count and the event handler are atomics.
 */
#include "recording_engine.h"

#include <cstring>
#include <thread>

namespace testing_support {

using namespace quelvo;

// Null comes out without quotes, so a null argument and an empty one ("") stay distinguishable in
// the recorded text. Quotes inside the text are not escaped.
std::string quoted(const char* text) { return text ? "\"" + std::string(text) + "\"" : "null"; }

namespace {

std::string b(bool v) { return v ? "true" : "false"; }

// Counts itself instead of deriving from Recorded: its release lowers the live count but adds no
// line to the recorded calls.
class RecordedString final : public util::IString {
 public:
  RecordedString(RecordingEngine& engine, std::string text) : engine_(engine), text_(std::move(text)) {
    engine_.objectCreated();
  }
  const char* c_str() override { return text_.c_str(); }
  void release() override {
    engine_.objectReleased();
    delete this;
  }

 private:
  RecordingEngine& engine_;
  std::string text_;
};

// Base of the handed-out objects: counts itself live until released.
class Recorded {
 public:
  // The prefix becomes part of the operation name: with "audio", a result is programmed under
  // "audio.setPlaybackDevice".
  Recorded(RecordingEngine& engine, std::string prefix) : engine_(engine), prefix_(std::move(prefix)) {
    engine_.objectCreated();
  }
  virtual ~Recorded() { engine_.objectReleased(); }

 protected:
  int record(const std::string& call) { return engine_.record(prefix_ + "." + call); }
  RecordingEngine& engine_;
  std::string prefix_;
};

class Parameters final : public rtc::IRtcEngineParameter, Recorded {
 public:
  explicit Parameters(RecordingEngine& e) : Recorded(e, "parameters") {}
  int setBool(const char* key, bool value) override { return record("setBool(" + quoted(key) + "," + b(value) + ")"); }
  int setInt(const char* key, int value) override {
    return record("setInt(" + quoted(key) + "," + std::to_string(value) + ")");
  }
  int setUInt(const char* key, unsigned int value) override {
    return record("setUInt(" + quoted(key) + "," + std::to_string(value) + ")");
  }
  int setString(const char* key, const char* value) override {
    return record("setString(" + quoted(key) + "," + quoted(value) + ")");
  }
  int setObject(const char* key, const char* value) override {
    return record("setObject(" + quoted(key) + "," + quoted(value) + ")");
  }
  int setParameters(const char* text) override { return record("setParameters(" + quoted(text) + ")"); }
  // On success the caller owns the new string, which counts as live until its own release(). On a
  // programmed failure *converted is left untouched.
  int convertPath(const char* path, util::IString** converted) override {
    int result = record("convertPath(" + quoted(path) + ")");
    if (result == 0 && converted) *converted = new RecordedString(engine_, std::string("converted:") + path);
    return result;
  }
  // Recorded before the delete, because record() reads engine_ and prefix_ from this object. The
  // result programmed for a release has no effect.
  void release() override {
    record("release()");
    delete this;
  }
};

// Holds its own copy of the list, so a later setDevices shows only in collections enumerated after
// it.
class Collection final : public rtc::IDeviceCollection, Recorded {
 public:
  Collection(RecordingEngine& e, std::string prefix, std::vector<RecordingEngine::Device> devices)
      : Recorded(e, std::move(prefix)), devices_(std::move(devices)) {}
  // Returns the size of the list even if a result is programmed for this call.
  int getCount() override {
    record("getCount()");
    return static_cast<int>(devices_.size());
  }
  int getDevice(int index, char name[rtc::MAX_DEVICE_ID_LENGTH], char id[rtc::MAX_DEVICE_ID_LENGTH]) override {
    int result = record("getDevice(" + std::to_string(index) + ")");
    // A programmed failure wins over the range check, and an index outside the list gives -1: with
    // two devices, 0 and 1 succeed and 2 fails. The buffers are not written in either case.
    if (result || index < 0 || index >= static_cast<int>(devices_.size())) return result ? result : -1;
    std::strncpy(name, devices_[static_cast<std::size_t>(index)].name.c_str(), rtc::MAX_DEVICE_ID_LENGTH - 1);
    std::strncpy(id, devices_[static_cast<std::size_t>(index)].id.c_str(), rtc::MAX_DEVICE_ID_LENGTH - 1);
    return 0;
  }
  void release() override {
    record("release()");
    delete this;
  }

 private:
  std::vector<RecordingEngine::Device> devices_;
};

class AudioDevices final : public rtc::IAudioDeviceManager, Recorded {
 public:
  explicit AudioDevices(RecordingEngine& e) : Recorded(e, "audio") {}
  rtc::IDeviceCollection* enumeratePlaybackDevices() override {
    return collection("playback", rtc::AUDIO_PLAYOUT_DEVICE);
  }
  rtc::IDeviceCollection* enumerateRecordingDevices() override {
    return collection("recording", rtc::AUDIO_RECORDING_DEVICE);
  }
  int setPlaybackDevice(const char id[rtc::MAX_DEVICE_ID_LENGTH]) override {
    return record("setPlaybackDevice(" + quoted(id) + ")");
  }
  int getPlaybackDevice(char id[rtc::MAX_DEVICE_ID_LENGTH]) override { return current("getPlaybackDevice", id); }
  int setRecordingDevice(const char id[rtc::MAX_DEVICE_ID_LENGTH]) override {
    return record("setRecordingDevice(" + quoted(id) + ")");
  }
  int getRecordingDevice(char id[rtc::MAX_DEVICE_ID_LENGTH]) override { return current("getRecordingDevice", id); }
  int setPlaybackDeviceVolume(int v) override { return record("setPlaybackDeviceVolume(" + std::to_string(v) + ")"); }
  int getPlaybackDeviceVolume(int* v) override { return volume("getPlaybackDeviceVolume", v); }
  int setRecordingDeviceVolume(int v) override { return record("setRecordingDeviceVolume(" + std::to_string(v) + ")"); }
  int getRecordingDeviceVolume(int* v) override { return volume("getRecordingDeviceVolume", v); }
  int startPlaybackDeviceTest(const char* path) override {
    return record("startPlaybackDeviceTest(" + quoted(path) + ")");
  }
  int stopPlaybackDeviceTest() override { return record("stopPlaybackDeviceTest()"); }
  int startRecordingDeviceTest(int interval) override {
    return record("startRecordingDeviceTest(" + std::to_string(interval) + ")");
  }
  int stopRecordingDeviceTest() override { return record("stopRecordingDeviceTest()"); }
  void release() override {
    record("release()");
    delete this;
  }

 private:
  // kind chooses the recorded call and also becomes the collection's prefix: "playback" records
  // "audio.enumeratePlaybackDevices()", then "playback.getCount()" on the result. Any non-zero
  // programmed result makes the enumeration return null.
  rtc::IDeviceCollection* collection(const std::string& kind, rtc::MEDIA_DEVICE_TYPE type) {
    if (record("enumerate" + std::string(kind == "playback" ? "Playback" : "Recording") + "Devices()")) return nullptr;
    return new Collection(engine_, kind, engine_.devices(type));
  }
  // The id is fixed and does not follow the setters. It is written only on success and takes 15
  // bytes with its terminator.
  int current(const std::string& call, char id[rtc::MAX_DEVICE_ID_LENGTH]) {
    int result = record(call + "()");
    if (!result) std::strcpy(id, "current-device");
    return result;
  }
  // Answers 128 whatever volume was set before; a failure leaves *v as it was.
  int volume(const std::string& call, int* v) {
    int result = record(call + "()");
    if (!result && v) *v = 128;
    return result;
  }
};

class VideoDevices final : public rtc::IVideoDeviceManager, Recorded {
 public:
  explicit VideoDevices(RecordingEngine& e) : Recorded(e, "video") {}
  rtc::IDeviceCollection* enumerateVideoDevices() override {
    if (record("enumerateVideoDevices()")) return nullptr;
    return new Collection(engine_, "cameras", engine_.devices(rtc::VIDEO_CAPTURE_DEVICE));
  }
  int setDevice(const char id[rtc::MAX_DEVICE_ID_LENGTH]) override { return record("setDevice(" + quoted(id) + ")"); }
  // Recorded as "video.getDevice()", apart from the "cameras.getDevice(0)" of a collection, so the
  // two can be given different results.
  int getDevice(char id[rtc::MAX_DEVICE_ID_LENGTH]) override {
    int result = record("getDevice()");
    if (!result) std::strcpy(id, "current-camera");
    return result;
  }
  void release() override {
    record("release()");
    delete this;
  }
};

// Observers are neither kept nor called; the record only tells whether one was passed or null.
class Media final : public media::IMediaEngine, Recorded {
 public:
  explicit Media(RecordingEngine& e) : Recorded(e, "media") {}
  int registerAudioFrameObserver(media::IAudioFrameObserver* o) override {
    return record(std::string("registerAudioFrameObserver(") + (o ? "observer" : "null") + ")");
  }
  int registerVideoFrameObserver(media::IVideoFrameObserver* o) override {
    return record(std::string("registerVideoFrameObserver(") + (o ? "observer" : "null") + ")");
  }
  void release() override {
    record("release()");
    delete this;
  }
};

}  // namespace

// Returns a copy made under the lock, so a test can walk it while other threads go on recording.
std::vector<std::string> RecordingEngine::calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

std::vector<std::string> RecordingEngine::callsStartingWith(const std::string& prefix) const {
  std::vector<std::string> matching;
  // calls() takes the mutex itself; holding it here as well would deadlock, as it is not
  // recursive.
  for (const std::string& call : calls())
    if (call.rfind(prefix, 0) == 0) matching.push_back(call);
  return matching;
}

// Programmed results, refusals, devices and the live count stay as they are.
void RecordingEngine::clearCalls() {
  std::lock_guard lock(mutex_);
  calls_.clear();
}

// Holds for every later call of that name, whatever its arguments, until set again; 0 brings back
// the default.
void RecordingEngine::setResult(const std::string& operation, int result) {
  std::lock_guard lock(mutex_);
  results_[operation] = result;
}

void RecordingEngine::refuseInterface(int iid, int result) {
  std::lock_guard lock(mutex_);
  refusedInterfaces_[iid] = result;
}

void RecordingEngine::setDevices(rtc::MEDIA_DEVICE_TYPE kind, std::vector<Device> devices) {
  std::lock_guard lock(mutex_);
  devices_[kind] = std::move(devices);
}

std::vector<RecordingEngine::Device> RecordingEngine::devices(rtc::MEDIA_DEVICE_TYPE kind) const {
  std::lock_guard lock(mutex_);
  auto it = devices_.find(kind);
  return it == devices_.end() ? std::vector<Device>{} : it->second;
}

// The name is what precedes the first parenthesis: "setVideoProfile(30,false)" looks up
// "setVideoProfile". A call that is made to fail is still listed.
int RecordingEngine::record(const std::string& call) {
  std::lock_guard lock(mutex_);
  calls_.push_back(call);
  auto it = results_.find(call.substr(0, call.find('(')));
  return it == results_.end() ? 0 : it->second;
}

// Needs a non-null handler from an earlier initialize. No lock is held during the callback, so it
// may call the engine, but it must not wait for the calling thread, which is blocked in join().
void RecordingEngine::fireOnEngineThread(const std::function<void(rtc::IRtcEngineEventHandler&)>& callback) {
  std::thread([&] { callback(*handler_.load()); }).join();
}

int RecordingEngine::initialize(const rtc::RtcEngineContext& context) {
  // Stored even when the programmed result is a failure; a null handler replaces the earlier one.
  handler_.store(context.eventHandler);
  return record("initialize(" + std::string(context.eventHandler ? "handler" : "null") + "," + quoted(context.appId) +
                ")");
}

int RecordingEngine::setVideoProfile(int profile, bool swap) {
  return record("setVideoProfile(" + std::to_string(profile) + "," + b(swap) + ")");
}

// priv shows only as present or null, since a pointer's value would differ between runs.
static std::string canvasText(const rtc::VideoCanvas& c) {
  return "{view=" + std::to_string(c.view) + ",mode=" + std::to_string(c.renderMode) + ",uid=" + std::to_string(c.uid) +
         (c.priv ? ",priv}" : ",null}");
}

int RecordingEngine::setupLocalVideo(const rtc::VideoCanvas& canvas) {
  return record("setupLocalVideo(" + canvasText(canvas) + ")");
}

int RecordingEngine::setupRemoteVideo(const rtc::VideoCanvas& canvas) {
  return record("setupRemoteVideo(" + canvasText(canvas) + ")");
}

int RecordingEngine::joinChannel(const char* key, const char* name, const char* info, rtc::uid_t uid) {
  return record("joinChannel(" + quoted(key) + "," + quoted(name) + "," + quoted(info) + "," + std::to_string(uid) +
                ")");
}

int RecordingEngine::queryInterface(int iid, void** inter) {
  int result = record("queryInterface(" + std::to_string(iid) + ")");
  {
    std::lock_guard lock(mutex_);
    // A refusal replaces the result programmed for "queryInterface", even with 0, which lets the
    // request through.
    if (auto it = refusedInterfaces_.find(iid); it != refusedInterfaces_.end()) result = it->second;
  }
  if (result) return result;
  // Each request makes a new object that the caller must release. The casts matter because void**
  // drops the type: the stored address must be that of the interface the caller reads it back as,
  // and these objects have a second base.
  switch (iid) {
    case rtc::QUELVO_IID_AUDIO_DEVICE_MANAGER:
      *inter = static_cast<rtc::IAudioDeviceManager*>(new AudioDevices(*this));
      break;
    case rtc::QUELVO_IID_VIDEO_DEVICE_MANAGER:
      *inter = static_cast<rtc::IVideoDeviceManager*>(new VideoDevices(*this));
      break;
    case rtc::QUELVO_IID_RTC_ENGINE_PARAMETER:
      *inter = static_cast<rtc::IRtcEngineParameter*>(new Parameters(*this));
      break;
    case rtc::QUELVO_IID_MEDIA_ENGINE: *inter = static_cast<media::IMediaEngine*>(new Media(*this)); break;
    default: return rtc::ERR_NOT_SUPPORTED;
  }
  return 0;
}

// Every successful call gives stream id 7, so two streams share it.
int RecordingEngine::createDataStream(int* streamId, bool reliable, bool ordered) {
  int result = record("createDataStream(" + b(reliable) + "," + b(ordered) + ")");
  if (!result && streamId) *streamId = 7;
  return result;
}

// Takes exactly length bytes, so data needs no terminator and may contain zero bytes. It is
// recorded without quotes: "sendStreamMessage(7,hi,2)".
int RecordingEngine::sendStreamMessage(int streamId, const char* data, std::size_t length) {
  return record("sendStreamMessage(" + std::to_string(streamId) + "," + std::string(data, length) + "," +
                std::to_string(length) + ")");
}

}  // namespace testing_support
