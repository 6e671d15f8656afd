// A recording engine for tests: records every call with its arguments, in order, answers each
// operation with a programmable result, and lets a test fire any callback from any thread.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "quelvo/devices.h"
#include "quelvo/media.h"
#include "quelvo/rtc_engine.h"

namespace testing_support {

class RecordingEngine final : public quelvo::rtc::IRtcEngine {
 public:
  struct Device {
    std::string name;
    std::string id;
  };

  RecordingEngine() = default;
  ~RecordingEngine() override = default;

  // Every call as "name(arguments)", in order. Sub-interfaces record as "parameters.setBool(...)" etc.
  std::vector<std::string> calls() const;
  // Only the calls whose name starts with prefix.
  std::vector<std::string> callsStartingWith(const std::string& prefix) const;
  void clearCalls();
  // What operation (its recorded name, e.g. "joinChannel" or "parameters.setParameters") answers.
  void setResult(const std::string& operation, int result);
  // queryInterface for iid answers this (non-zero: no interface is given).
  void refuseInterface(int iid, int result = quelvo::rtc::ERR_NOT_SUPPORTED);
  // Devices that the collections of this kind list.
  void setDevices(quelvo::rtc::MEDIA_DEVICE_TYPE kind, std::vector<Device> devices);
  // Engine objects handed out by queryInterface and the collections, not yet released.
  int liveObjects() const { return liveObjects_.load(); }

  quelvo::rtc::IRtcEngineEventHandler* handler() const { return handler_.load(); }
  // Calls the handler on a new thread and waits for it to finish.
  void fireOnEngineThread(const std::function<void(quelvo::rtc::IRtcEngineEventHandler&)>& callback);

  void release() override { record("release()"); }
  int initialize(const quelvo::rtc::RtcEngineContext& context) override;
  int enableVideo() override { return record("enableVideo()"); }
  int enableLastmileTest() override { return record("enableLastmileTest()"); }
  int setVideoProfile(int profile, bool swap) override;
  int setupLocalVideo(const quelvo::rtc::VideoCanvas& canvas) override;
  int setupRemoteVideo(const quelvo::rtc::VideoCanvas& canvas) override;
  int startPreview() override { return record("startPreview()"); }
  int stopPreview() override { return record("stopPreview()"); }
  int joinChannel(const char* key, const char* name, const char* info, quelvo::rtc::uid_t uid) override;
  int leaveChannel() override { return record("leaveChannel()"); }
  int queryInterface(int iid, void** inter) override;
  int createDataStream(int* streamId, bool reliable, bool ordered) override;
  int sendStreamMessage(int streamId, const char* data, std::size_t length) override;

  // Used by the sub-interfaces.
  int record(const std::string& call);
  void objectCreated() { ++liveObjects_; }
  void objectReleased() { --liveObjects_; }
  std::vector<Device> devices(quelvo::rtc::MEDIA_DEVICE_TYPE kind) const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> calls_;
  std::map<std::string, int> results_;
  std::map<int, int> refusedInterfaces_;
  std::map<int, std::vector<Device>> devices_;
  std::atomic<int> liveObjects_{0};
  std::atomic<quelvo::rtc::IRtcEngineEventHandler*> handler_{nullptr};
};

// A text as a test shows it: "null" for none, otherwise quoted.
std::string quoted(const char* text);

}  // namespace testing_support
