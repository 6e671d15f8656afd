// Two users of one call in the benchmark's process, 201 and 202: live engines with the synthetic camera
// at 640 x 480, 15 fps, each picture stamped, each user showing the other as the call window would.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "live/live_engine.h"
#include "local_server.h"
#include "stamp.h"

namespace bench {

// Hands the engine's media interface to use (to register observers), then releases it.
inline void WithMedia(quelvo::rtc::IRtcEngine& engine, const std::function<void(quelvo::media::IMediaEngine&)>& use) {
  void* media = nullptr;
  engine.queryInterface(quelvo::rtc::QUELVO_IID_MEDIA_ENGINE, &media);
  use(*static_cast<quelvo::media::IMediaEngine*>(media));
  static_cast<quelvo::media::IMediaEngine*>(media)->release();
}

// A live engine in a call, run as the call window runs one: previewing the synthetic camera at
// 640 x 480, 15 fps, joined to channel as uid, showing the users in shown. prepare(engine) runs
// before it previews: observers, devices, its log.
inline quelvo::rtc::IRtcEngine* JoinCall(const char* channel, quelvo::rtc::uid_t uid,
                                         quelvo::rtc::IRtcEngineEventHandler& handler,
                                         const std::vector<quelvo::rtc::uid_t>& shown,
                                         const std::function<void(quelvo::rtc::IRtcEngine&)>& prepare) {
  auto* engine = new quelvo::live::LiveEngine();
  engine->initialize({&handler, "bench-app"});
  prepare(*engine);
  engine->setVideoProfile(quelvo::rtc::VIDEO_PROFILE_480P, false);
  engine->startPreview();
  engine->joinChannel(nullptr, channel, nullptr, uid);
  ShowUsers(*engine, shown);
  return engine;
}

class StampedPair {
 public:
  static constexpr unsigned kFirst = 201, kSecond = 202;

  // Joins both to channel; beforeEach(uid) runs before each engine is made (the engine reads its
  // surroundings then). With a log prefix, each engine logs to <prefix>-<uid>.log.
  StampedPair(const char* channel, Stamper& stamper, quelvo::rtc::IRtcEngineEventHandler& handler,
              const std::function<void(unsigned uid)>& beforeEach = {}, const std::string& logPrefix = "") {
    namespace rtc = quelvo::rtc;
    for (unsigned uid : {kFirst, kSecond}) {
      if (beforeEach) beforeEach(uid);
      engines_.push_back(
          JoinCall(channel, uid, handler, {uid == kFirst ? kSecond : kFirst}, [&](rtc::IRtcEngine& engine) {
            WithMedia(engine, [&](quelvo::media::IMediaEngine& media) { media.registerVideoFrameObserver(&stamper); });
            if (logPrefix.empty()) return;
            void* parameters = nullptr;
            engine.queryInterface(rtc::QUELVO_IID_RTC_ENGINE_PARAMETER, &parameters);
            std::string log = logPrefix + "-" + std::to_string(uid) + ".log";
            static_cast<rtc::IRtcEngineParameter*>(parameters)->setString("rtc.log_file", log.c_str());
          }));
    }
  }
  ~StampedPair() {
    for (quelvo::rtc::IRtcEngine* engine : engines_) engine->release();
  }
  StampedPair(const StampedPair&) = delete;
  StampedPair& operator=(const StampedPair&) = delete;

  // Both show this user too (video nobody shows is paused at the server).
  void show(quelvo::rtc::uid_t uid) {
    for (quelvo::rtc::IRtcEngine* engine : engines_) ShowUsers(*engine, {uid});
  }

  // Waits until each has decoded the other's video (decodedCount counts both); says so when not.
  static bool SawEachOther(const std::function<int()>& decodedCount) {
    if (WaitUntil([&] { return decodedCount() >= 2; }, 30)) return true;
    std::printf("the two users never saw each other\n");
    return false;
  }

 private:
  std::vector<quelvo::rtc::IRtcEngine*> engines_;
};

}  // namespace bench
