// A participant without a window: joins a channel on the live engine with the synthetic camera and
// microphone, prints what happens, and answers each chat text it receives. For demonstrations (other
// users in a call with the window) and for load.
//   channel_peer CHANNEL UID APPID
// Runs until SIGINT or SIGTERM, then leaves the channel. Sends 640 x 480 at 15 fps; QUELVO_PEER_PROFILE
// names another video profile by number (0 is 160 x 120, for load runs with many participants).
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "quelvo/rtc_engine.h"

namespace {

using namespace quelvo;

std::atomic<bool> stopping{false};

class Printer : public rtc::IRtcEngineEventHandler {
 public:
  void attach(rtc::IRtcEngine* engine) { engine_ = engine; }
  void onJoinChannelSuccess(const char* channel, rtc::uid_t uid, int elapsed) override {
    say("joined %s as %u after %d ms", channel, uid, elapsed);
  }
  void onRejoinChannelSuccess(const char* channel, rtc::uid_t uid, int elapsed) override {
    say("rejoined %s as %u after %d ms", channel, uid, elapsed);
  }
  void onError(int err, const char* msg) override { say("error %d: %s", err, msg ? msg : ""); }
  void onUserJoined(rtc::uid_t uid, int) override { say("user %u joined", uid); }
  void onUserOffline(rtc::uid_t uid, int reason) override {
    say("user %u left (%s)", uid, reason ? "dropped" : "quit");
  }
  void onFirstRemoteVideoDecoded(rtc::uid_t uid, int w, int h, int elapsed) override {
    say("first frame of %u: %dx%d after %d ms", uid, w, h, elapsed);
  }
  void onConnectionLost() override { say("connection to the server lost"); }
  void onStreamMessage(rtc::uid_t uid, int streamId, const char* data, std::size_t length) override {
    std::string text(data, length);
    say("%u says: %s", uid, text.c_str());
    std::string answer = std::to_string(uid) + ", I read: " + text;
    if (answer.size() > rtc::MAX_STREAM_MESSAGE_LENGTH) answer.resize(rtc::MAX_STREAM_MESSAGE_LENGTH);
    // A text cut inside a character would not be UTF-8: drop the partial character.
    while (!answer.empty() && (static_cast<unsigned char>(answer.back()) & 0xC0) == 0x80) answer.pop_back();
    if (!answer.empty() && static_cast<unsigned char>(answer.back()) >= 0xC0) answer.pop_back();
    engine_->sendStreamMessage(streamId, answer.data(), answer.size());
  }

 private:
  template <typename... Args>
  void say(const char* format, Args... args) {
    std::printf("peer: ");
    std::printf(format, args...);
    std::printf("\n");
    std::fflush(stdout);
  }
  rtc::IRtcEngine* engine_ = nullptr;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 || !*argv[1] || !*argv[3]) {
    std::fprintf(stderr, "usage: channel_peer CHANNEL UID APPID\n");
    return 2;
  }
  char* end = nullptr;
  unsigned long uid = std::strtoul(argv[2], &end, 10);
  if (*end || uid > 0xffffffffUL) {
    std::fprintf(stderr, "channel_peer: UID must be a number from 0 to 4294967295\n");
    return 2;
  }
  setenv("QUELVO_ENGINE", "live", 1);
  signal(SIGINT, [](int) { stopping = true; });
  signal(SIGTERM, [](int) { stopping = true; });

  Printer printer;
  rtc::IRtcEngine* engine = createRtcEngine();
  if (!engine) return 1;
  printer.attach(engine);
  engine->initialize({&printer, argv[3]});
  engine->enableVideo();
  const char* profile = std::getenv("QUELVO_PEER_PROFILE");
  engine->setVideoProfile(profile ? static_cast<rtc::VIDEO_PROFILE_TYPE>(std::atoi(profile)) : rtc::VIDEO_PROFILE_480P,
                          false);
  engine->startPreview();
  int stream = 0;
  engine->createDataStream(&stream, true, true);
  engine->joinChannel(nullptr, argv[1], nullptr, static_cast<rtc::uid_t>(uid));
  while (!stopping) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  engine->leaveChannel();
  engine->release();
  return 0;
}
