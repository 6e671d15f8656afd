// One user of a call for the tests of live calls: a live engine of its own, in the test's process.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/event_log.h"
#include "engine/live_helpers.h"
#include "live/live_engine.h"

namespace testing_support {

namespace live = quelvo::live;
namespace media = quelvo::media;
namespace rtc = quelvo::rtc;

// One user of a call: a live engine with the synthetic camera previewing at 640 x 480.
class Participant {
 public:
  // Sets a user up far enough to preview its camera; joining is left to the test. The order
  // counts: initialize comes before parameters(), which queries the engine, and the log file is
  // named before video starts, so the log can cover that too.
  explicit Participant(const char* appId = "test-app") : engine_(new live::LiveEngine()) {
    engine_->initialize({&events, appId});
    // Gives each participant of the process its own log: the third one in process 4711 writes
    // channel-4711-3.log. The process id keeps test programs that run side by side apart.
    static int next = 0;
    logPath_ = testing::TempDir() + "/channel-" + std::to_string(getpid()) + "-" + std::to_string(++next) + ".log";
    parameters()->setString("rtc.log_file", logPath_.c_str());
    engine_->enableVideo();
    engine_->setVideoProfile(rtc::VIDEO_PROFILE_480P, false);
    engine_->startPreview();
  }
  // The interfaces go before the engine they were queried from. The sinks are unregistered last,
  // when no engine is left to draw into them.
  ~Participant() {
    media_.reset();
    parameters_.reset();
    engine_.reset();
    for (rtc::view_t view : views_) media::unregisterVideoSink(view);
  }

  // A failed assertion here ends only join: the test goes on with a user who is not in the call.
  void join(const char* channel, rtc::uid_t uid) { ASSERT_EQ(engine_->joinChannel(nullptr, channel, nullptr, uid), 0); }
  // Every call creates a data stream of its own for the text. The result is that of
  // sendStreamMessage, 0 on success.
  int send(const std::string& text) {
    int stream = 0;
    engine_->createDataStream(&stream, true, true);
    return engine_->sendStreamMessage(stream, text.data(), text.size());
  }
  // A view for a remote user's video.
  std::shared_ptr<Sink> watch(rtc::uid_t uid) {
    auto sink = std::make_shared<Sink>();
    // The view is just a number that ties the sink to the user: uid 301 gives 0x712D. The sink is
    // registered under it before the engine is told of the view, so the first picture already
    // finds it.
    rtc::view_t view = 0x7000 + uid;
    media::registerVideoSink(view, sink);
    views_.push_back(view);
    engine_->setupRemoteVideo({view, rtc::RENDER_MODE_FIT, uid, nullptr});
    return sink;
  }
  // The participant keeps ownership of what it returns. The next call releases the earlier
  // interface, so use the pointer at once and neither keep nor release it. media() works the same
  // way.
  rtc::IRtcEngineParameter* parameters() {
    void* p = nullptr;
    engine_->queryInterface(rtc::QUELVO_IID_RTC_ENGINE_PARAMETER, &p);
    parameters_.reset(static_cast<rtc::IRtcEngineParameter*>(p));
    return parameters_.get();
  }
  rtc::IRtcEngine& engine() { return *engine_; }
  media::IMediaEngine* media() {
    void* p = nullptr;
    engine_->queryInterface(rtc::QUELVO_IID_MEDIA_ENGINE, &p);
    media_.reset(static_cast<media::IMediaEngine*>(p));
    return media_.get();
  }
  // Chooses the first microphone (recording) or speaker again: the call moves to a new element.
  int chooseFirstAudioDevice(bool recording) {
    return withAudioDevices([recording](rtc::IAudioDeviceManager* devices) {
      rtc::IDeviceCollection* list =
          recording ? devices->enumerateRecordingDevices() : devices->enumeratePlaybackDevices();
      char name[rtc::MAX_DEVICE_ID_LENGTH], id[rtc::MAX_DEVICE_ID_LENGTH];
      // Copies the id into the local buffer, so the list can be released before the device is
      // chosen. If there is no first device, getDevice's error is returned and nothing is set.
      int result = list->getDevice(0, name, id);
      list->release();
      if (result == 0) result = recording ? devices->setRecordingDevice(id) : devices->setPlaybackDevice(id);
      return result;
    });
  }
  // Uses the microphone (recording) or speaker with this id.
  int useAudioDevice(bool recording, const char* id) {
    return withAudioDevices([recording, id](rtc::IAudioDeviceManager* devices) {
      return recording ? devices->setRecordingDevice(id) : devices->setPlaybackDevice(id);
    });
  }
  // Reads the whole file anew at each call, so a test can poll it while the engine writes. Without
  // a file the text is empty.
  std::string log() const {
    std::ostringstream text;
    text << std::ifstream(logPath_).rdbuf();
    return text.str();
  }

  EventLog events;

 private:
  // Lends the device manager to use for one call and releases it afterwards; use must not keep the
  // pointer.
  template <typename Use>
  int withAudioDevices(Use use) {
    void* p = nullptr;
    engine_->queryInterface(rtc::QUELVO_IID_AUDIO_DEVICE_MANAGER, &p);
    auto* devices = static_cast<rtc::IAudioDeviceManager*>(p);
    int result = use(devices);
    devices->release();
    return result;
  }

  // These interfaces end by release(), not delete. The template lets one deleter serve both
  // pointer types below.
  struct ReleaseInterface {
    template <typename T>
    void operator()(T* p) const {
      p->release();
    }
  };
  std::unique_ptr<rtc::IRtcEngine, Release> engine_;
  std::unique_ptr<rtc::IRtcEngineParameter, ReleaseInterface> parameters_;
  std::unique_ptr<media::IMediaEngine, ReleaseInterface> media_;
  std::vector<rtc::view_t> views_;
  std::string logPath_;
};

}  // namespace testing_support
