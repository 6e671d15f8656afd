// Calls between live engines through a real channel server (Janus), each test in its own network
// namespace (server/netns) with its own server: media only ever uses the namespace's address.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <regex>
#include <sstream>
#include <string>

#include "engine/event_log.h"
#include "engine/live_helpers.h"
#include "integration/participant.h"
#include "live/call/channel_room.h"
#include "live/live_engine.h"
#include "live/loop/control_loop.h"
#include "live/signalling/janus_session.h"
#include "live/signalling/room_json.h"
#include "support/live_server_test.h"
#include "support/room_client.h"
#include "support/xvfb_server.h"

// X11 after everything else: it defines names (Status, None) that other headers use.
#include "support/coloured_window.h"

namespace {

using namespace quelvo;
using testing_support::EventLog;
using testing_support::JanusServer;
using testing_support::Participant;
using testing_support::Release;
using testing_support::RoomClient;
using testing_support::Sink;
using testing_support::WaitFor;

// Counts what the observers see, and makes every rendered picture grey.
struct Observers : media::IAudioFrameObserver, media::IVideoFrameObserver {
  bool onRecordAudioFrame(AudioFrame& frame) override {
    if (frame.samplesPerSec == 48000 && frame.channels == 1 && frame.samples > 0) ++recorded;
    return true;
  }
  bool onPlaybackAudioFrame(AudioFrame&) override { return true; }
  bool onPlaybackAudioFrameBeforeMixing(unsigned int uid, AudioFrame& frame) override {
    if (frame.samples <= 0) return true;
    ++played[uid % 2];
    const auto* samples = static_cast<const std::int16_t*>(frame.buffer);
    int peak = 0;
    for (int i = 0; i < frame.samples * frame.channels; ++i) peak = std::max(peak, std::abs(int{samples[i]}));
    lastPeak = peak;
    return true;
  }
  bool onCaptureVideoFrame(VideoFrame&) override { return true; }
  bool onRenderVideoFrame(unsigned int uid, VideoFrame& frame) override {
    lastRenderedUid = uid;
    std::memset(frame.uBuffer, 128, static_cast<std::size_t>(frame.uStride) * (frame.height / 2));
    std::memset(frame.vBuffer, 128, static_cast<std::size_t>(frame.vStride) * (frame.height / 2));
    return true;
  }
  std::atomic<int> recorded{0}, played[2] = {0, 0}, lastPeak{0};
  std::atomic<unsigned> lastRenderedUid{0};
};

class ChannelTest : public testing_support::LiveServerTest {
 protected:
  // Waits for both to see each other's first decoded frame.
  static void Meet(Participant& a, rtc::uid_t aUid, Participant& b, rtc::uid_t bUid, int times = 1) {
    EXPECT_TRUE(a.events.waitFor("decoded " + std::to_string(bUid) + " 640x480", times, 15000));
    EXPECT_TRUE(b.events.waitFor("decoded " + std::to_string(aUid) + " 640x480", times, 15000));
  }
};

TEST_F(ChannelTest, TwoUsersSeeEachOthersVideoOnlyOverTheNamespacesAddress) {
  Participant a, b;
  a.join("two-users", 1001);
  EXPECT_TRUE(a.events.waitFor("join two-users 1001", 1, 10000));
  b.join("two-users", 1002);
  EXPECT_TRUE(b.events.waitFor("join two-users 1002", 1, 10000));
  EXPECT_TRUE(a.events.waitFor("userJoined 1002", 1, 10000));
  EXPECT_TRUE(b.events.waitFor("userJoined 1001", 1, 10000));
  Meet(a, 1001, b, 1002);

  auto view = a.watch(1002);
  EXPECT_TRUE(a.events.waitFor("rendered 1002 640x480", 1, 5000));
  int before = view->count();
  EXPECT_TRUE(WaitFor([&] { return view->count() >= before + 20; }, 10000)) << "frames keep reaching the view";
  EXPECT_TRUE(a.events.waitFor("remoteStats 1002 640x480", 2, 10000));
  std::smatch stats;
  std::string last;
  for (const std::string& line : a.events.lines())
    if (line.rfind("remoteStats 1002", 0) == 0) last = line;
  ASSERT_TRUE(std::regex_search(last, stats, std::regex(R"((\d+)fps (\d+)K)")));
  EXPECT_GE(std::stoi(stats[1]), 8) << last;
  // The synthetic picture encodes into about 55 kbit/s whatever the target; a loaded machine's share
  // of a stats interval varies by a few kbit/s.
  EXPECT_GE(std::stoi(stats[2]), 30) << last;
  EXPECT_TRUE(b.events.waitFor("localStats", 3, 5000));
  // What went out: the payloader hands each picture's packets on as one list, which the count must see.
  last.clear();
  for (const std::string& line : b.events.lines())
    if (line.rfind("localStats", 0) == 0) last = line;
  ASSERT_TRUE(std::regex_search(last, stats, std::regex(R"((\d+)fps)")));
  EXPECT_GE(std::stoi(stats[1]), 8) << last;

  // Every candidate, ours and the server's, carries the namespace's address and no other.
  for (Participant* p : {&a, &b}) {
    std::string log = p->log();
    int candidates = 0;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
      if (line.find(" candidate candidate:") == std::string::npos) continue;
      ++candidates;
      EXPECT_NE(line.find(std::string(" ") + JanusServer::IceAddress() + " "), std::string::npos) << line;
    }
    EXPECT_GE(candidates, 2) << log;
    EXPECT_EQ(log.find("test-app"), std::string::npos) << "the application id is never written";
  }
}

TEST_F(ChannelTest, VideoThatNoViewShowsIsPausedAtTheServerAndComesBackWithAView) {
  Participant a, b;
  a.join("unshown", 1101);
  b.join("unshown", 1102);
  Meet(a, 1101, b, 1102);
  // a's statistics for user 1102, oldest first.
  auto received = [&] {
    std::vector<std::string> stats;
    for (const std::string& line : a.events.lines())
      if (line.rfind("remoteStats 1102", 0) == 0) stats.push_back(line);
    return stats;
  };
  // Nobody shows user 1102 at a: its video stops coming, for whole statistics periods.
  auto stopped = [](const std::string& line) { return line.find(" 0fps 0K") != std::string::npos; };
  ASSERT_TRUE(WaitFor(
      [&] {
        auto stats = received();
        return stats.size() >= 2 && std::all_of(stats.end() - 2, stats.end(), stopped);
      },
      30000))
      << (received().empty() ? "no statistics" : received().back());

  auto view = a.watch(1102);
  EXPECT_TRUE(WaitFor([&] { return view->count() >= 10; }, 10000)) << "a view brings the video back";
  EXPECT_TRUE(WaitFor([&] { return received().back().find(" 0fps") == std::string::npos; }, 10000))
      << received().back();

  // Receiving no video pauses even the video a view shows, and only until it is asked for again.
  ASSERT_EQ(a.parameters()->setBool("rtc.video.mute_peers", true), 0);
  EXPECT_TRUE(WaitFor(
      [&] {
        auto stats = received();
        return stats.size() >= 2 && std::all_of(stats.end() - 2, stats.end(), stopped);
      },
      30000))
      << "shown video still comes: " << received().back();
  ASSERT_EQ(a.parameters()->setBool("rtc.video.mute_peers", false), 0);
  int shown = view->count();
  EXPECT_TRUE(WaitFor([&] { return view->count() >= shown + 10; }, 10000)) << "the video does not come back";
}

TEST_F(ChannelTest, AThirdUserJoinsAndOneLeaves) {
  Participant a, b, c;
  a.join("three-users", 11);
  b.join("three-users", 12);
  Meet(a, 11, b, 12);
  c.join("three-users", 13);
  EXPECT_TRUE(a.events.waitFor("decoded 13", 1, 15000));
  EXPECT_TRUE(b.events.waitFor("decoded 13", 1, 15000));
  EXPECT_TRUE(c.events.waitFor("decoded 11", 1, 15000));
  EXPECT_TRUE(c.events.waitFor("decoded 12", 1, 15000));

  EXPECT_EQ(c.engine().leaveChannel(), 0);
  EXPECT_TRUE(c.events.waitFor("leave"));
  EXPECT_TRUE(a.events.waitFor("userOffline 13 0", 1, 10000)) << "left on purpose: quit";
  EXPECT_TRUE(b.events.waitFor("userOffline 13 0", 1, 10000));
  EXPECT_EQ(a.events.count("userOffline 12"), 0);
}

TEST_F(ChannelTest, ChatTextsGoBothWaysWithTheSenderAndTheFirstIsNotLost) {
  Participant a, b;
  a.join("chat", 21);
  EXPECT_TRUE(a.events.waitFor("join chat 21", 1, 10000));
  b.join("chat", 22);
  // Sent at once, before anyone is ready to receive it.
  EXPECT_EQ(b.send("first words from 22"), 0);
  EXPECT_TRUE(a.events.waitFor("stream 22 first words from 22", 1, 15000)) << a.log() << b.log();
  std::string accented = "Grüße, 21 → 22";
  EXPECT_EQ(a.send(accented), 0);
  EXPECT_TRUE(b.events.waitFor("stream 21 " + accented, 1, 10000));
  EXPECT_TRUE(a.events.waitFor("streamSettled 1", 1, 10000));
  EXPECT_EQ(a.events.count("streamError"), 0) << "delivered to everyone";
  EXPECT_EQ(b.send("second"), 0);
  EXPECT_TRUE(a.events.waitFor("stream 22 second", 1, 10000));
  EXPECT_EQ(a.events.count("stream 22"), 2) << "each text arrives once";
  EXPECT_EQ(a.send(std::string(257, 'x')), rtc::ERR_DATA_STREAM_TOO_LONG);
}

TEST_F(ChannelTest, MutesAreSeenByTheOtherSideAndStopWhatIsSent) {
  Participant a, b;
  a.join("mutes", 31);
  b.join("mutes", 32);
  Meet(a, 31, b, 32);
  auto view = a.watch(32);
  EXPECT_TRUE(WaitFor([&] { return view->count() > 5; }, 10000));

  auto muted = std::chrono::steady_clock::now();
  EXPECT_EQ(b.parameters()->setParameters(R"({"rtc.audio.mute_me":true})"), 0);
  EXPECT_TRUE(a.events.waitFor("muteAudio 32 1", 1, 5000));
  std::printf("a mute is seen by the other side %.0f ms after it was made\n",
              std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - muted).count());
  EXPECT_EQ(b.parameters()->setParameters(R"({"rtc.video.mute_me":true})"), 0);
  EXPECT_TRUE(a.events.waitFor("muteVideo 32 1", 1, 5000));
  // Frames already on their way still arrive (later on a loaded machine): wait until no frame has come
  // for a second (at most 15 s), then no more may come.
  int stopped = view->count();
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  for (int before = -1; stopped != before && std::chrono::steady_clock::now() < deadline;) {
    before = stopped;
    std::this_thread::sleep_for(std::chrono::seconds(1));
    stopped = view->count();
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  EXPECT_LE(view->count(), stopped + 1) << "a muted camera sends nothing";

  EXPECT_EQ(b.parameters()->setParameters(R"({"rtc.video.mute_me":false})"), 0);
  EXPECT_TRUE(a.events.waitFor("muteVideo 32 0", 1, 5000));
  EXPECT_TRUE(WaitFor([&] { return view->count() > stopped + 5; }, 10000)) << "video comes back";
}

// The speakers' levels: each remote user's played sound and our microphone's, every interval asked
// for; a muted microphone's user is heard no more.
TEST_F(ChannelTest, TheVolumeIndicationTellsHowLoudEachSpeakerIs) {
  Participant a, b;
  a.join("levels", 33);
  b.join("levels", 34);
  Meet(a, 33, b, 34);
  ASSERT_EQ(a.parameters()->setObject("che.audio.volume_indication", R"({"interval":200,"smooth":3})"), 0);
  // The loudest level of user 34 in the indications from the index-th on; -1 while none named it.
  auto loudestOf34 = [&](int from) {
    int loudest = -1;
    std::vector<std::string> lines = a.events.lines();
    for (std::size_t i = static_cast<std::size_t>(from); i < lines.size(); ++i) {
      std::size_t at = lines[i].rfind("volume ", 0) == 0 ? lines[i].find(" 34:") : std::string::npos;
      if (at != std::string::npos) loudest = std::max(loudest, std::atoi(lines[i].c_str() + at + 4));
    }
    return loudest;
  };
  EXPECT_TRUE(WaitFor([&] { return loudestOf34(0) > 15; }, 10000))
      << "the other side's tone is never indicated as loud: " << loudestOf34(0);
  EXPECT_TRUE(a.events.waitFor("volume ", 5, 5000)) << "an indication every interval";
  // Whether, within 20 s, ten event lines in a row come whose loudest level of 34 satisfies holds.
  auto tenLinesWhere = [&](const std::function<bool(int)>& holds) {
    std::size_t from = a.events.lines().size();
    return WaitFor(
        [&] {
          std::size_t now = a.events.lines().size();
          if (!holds(loudestOf34(static_cast<int>(from)))) from = now;  // counted again from here
          return now >= from + 10;
        },
        20000);
  };
  int asReceived = loudestOf34(0);

  // The user's own volume, after the speaker's: silent at 0, twice as loud at 200 %.
  ASSERT_EQ(a.parameters()->setObject("che.audio.user_volume", R"({"uid":34,"volume":0})"), 0);
  EXPECT_TRUE(tenLinesWhere([](int loudest) { return loudest < 3; })) << "user 34 at 0 % still sounds";
  ASSERT_EQ(a.parameters()->setObject("che.audio.user_volume", R"({"uid":34,"volume":200})"), 0);
  EXPECT_TRUE(
      WaitFor([&] { return loudestOf34(static_cast<int>(a.events.lines().size()) - 3) > asReceived * 3 / 2; }, 10000))
      << "at 200 % user 34 is not louder than " << asReceived;
  EXPECT_EQ(a.parameters()->setObject("che.audio.user_volume", R"({"uid":34,"volume":201})"),
            rtc::ERR_INVALID_PARAMETER_VALUE);
  ASSERT_EQ(a.parameters()->setObject("che.audio.user_volume", R"({"uid":34,"volume":100})"), 0);

  EXPECT_EQ(b.parameters()->setParameters(R"({"rtc.audio.mute_me":true})"), 0);
  ASSERT_TRUE(a.events.waitFor("muteAudio 34 1", 1, 5000));
  // What was already on its way still plays: then ten event lines in a row name no loud 34.
  EXPECT_TRUE(tenLinesWhere([](int loudest) { return loudest < 8; })) << "a muted user still sounds loud";
}

TEST_F(ChannelTest, ObserversSeeTheCallsMediaAndItMovesToOtherDevicesWithoutANewNegotiation) {
  Participant a, b;
  Observers observers;
  a.join("observers", 71);
  b.join("observers", 72);
  Meet(a, 71, b, 72);
  auto view = a.watch(72);
  EXPECT_EQ(a.media()->registerAudioFrameObserver(&observers), 0);
  EXPECT_EQ(a.media()->registerVideoFrameObserver(&observers), 0);
  EXPECT_TRUE(WaitFor([&] { return observers.recorded > 10 && observers.played[72 % 2] > 10; }, 10000))
      << "recorded " << observers.recorded << ", played " << observers.played[72 % 2];
  EXPECT_EQ(observers.played[71 % 2], 0) << "played audio is reported with its sender's uid";
  EXPECT_TRUE(WaitFor([&] {
    std::lock_guard lock(view->mutex);
    return view->u == 128 && view->v == 128;
  })) << "the render observer's change reaches the view";
  EXPECT_EQ(observers.lastRenderedUid, 72u);

  // The microphone and the speaker move to another device while the call goes on.
  EXPECT_EQ(b.chooseFirstAudioDevice(true), 0);
  EXPECT_EQ(a.chooseFirstAudioDevice(false), 0);
  int played = observers.played[72 % 2];
  EXPECT_TRUE(WaitFor([&] { return observers.played[72 % 2] > played + 20; }, 10000)) << "the sound goes on";

  // Everyone else silenced: what is played is silence.
  EXPECT_GT(observers.lastPeak, 1000) << "the other side's tone is heard";
  EXPECT_EQ(a.parameters()->setBool("rtc.audio.mute_peers", true), 0);
  EXPECT_TRUE(WaitFor([&] { return observers.lastPeak == 0; }));
  EXPECT_EQ(a.parameters()->setBool("rtc.audio.mute_peers", false), 0);
  EXPECT_TRUE(WaitFor([&] { return observers.lastPeak > 1000; }));

  // A muted microphone sends nothing.
  EXPECT_EQ(b.parameters()->setParameters(R"({"rtc.audio.mute_me":true})"), 0);
  EXPECT_TRUE(a.events.waitFor("muteAudio 72 1", 1, 5000));
  // What was on its way when the microphone was muted still plays (longer on a loaded machine); then
  // nothing more comes: a whole second with next to nothing played.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  bool quiet = false;
  while (!quiet && std::chrono::steady_clock::now() < deadline) {
    played = observers.played[72 % 2];
    std::this_thread::sleep_for(std::chrono::seconds(1));  // the window counted, not a wait for an event
    quiet = observers.played[72 % 2] <= played + 2;
  }
  EXPECT_TRUE(quiet) << "sound still comes 20 s after the mute";
  a.media()->registerAudioFrameObserver(nullptr);
  a.media()->registerVideoFrameObserver(nullptr);
}

TEST_F(ChannelTest, ASharedWindowReplacesTheCameraInWhatTheOthersSee) {
  if (!testing_support::XvfbServer::Running()) GTEST_SKIP() << "no X server could be started";
  testing_support::ColouredWindow red(0xFF0000);
  ASSERT_TRUE(red.shown());
  Participant a, b;
  a.join("sharing", 91);
  b.join("sharing", 92);
  Meet(a, 91, b, 92);
  auto view = a.watch(92);
  auto isRed = [&] {
    std::lock_guard lock(view->mutex);
    return view->v > 200 && view->u < 110;
  };
  EXPECT_TRUE(WaitFor([&] { return view->count() > 5; }, 10000));
  EXPECT_FALSE(isRed());
  EXPECT_EQ(b.parameters()->setUInt("che.video.start_screen_capture", static_cast<unsigned>(red.id())), 0);
  EXPECT_TRUE(WaitFor(isRed, 10000)) << "the window's red reaches the other user";
  EXPECT_EQ(b.parameters()->setBool("che.video.stop_screen_capture", true), 0);
  EXPECT_TRUE(WaitFor([&] { return !isRed(); }, 10000)) << "the camera is back";
}

TEST_F(ChannelTest, AFrozenUserStaysWhileTheServerHasItAndIsDroppedWhenTheServerLetsItGo) {
  Participant a;
  a.join("network", 81);
  EXPECT_TRUE(a.events.waitFor("join network 81", 1, 10000));
  pid_t peer = fork();
  if (peer == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    int quiet = open("/dev/null", O_WRONLY);
    dup2(quiet, STDOUT_FILENO);
    execl(QUELVO_CHANNEL_PEER, "channel_peer", "network", "82", "test-app", static_cast<char*>(nullptr));
    _exit(127);
  }
  EXPECT_TRUE(a.events.waitFor("decoded 82", 1, 15000));
  // Its answer to a text proves that its data reaches us, states included.
  EXPECT_EQ(a.send("are you there"), 0);
  EXPECT_TRUE(a.events.waitFor("stream 82 81, I read: are you there", 1, 15000));
  // Frozen: it sends nothing any more, but its connections stay open, as when its network stalls.
  kill(peer, SIGSTOP);
  EXPECT_TRUE(WaitFor([&] { return a.log().find("user 82 went silent") != std::string::npos; }, 20000))
      << "its subscription is made anew:\n"
      << a.log();
  EXPECT_EQ(a.events.count("userOffline 82"), 0) << "the server still has it: it stays in the call";
  // Gone: the server lets it go once it cannot come back, and it had been silent: dropped.
  kill(peer, SIGKILL);
  waitpid(peer, nullptr, 0);
  EXPECT_TRUE(a.events.waitFor("userOffline 82 1", 1, 30000));
}

TEST_F(ChannelTest, AUserWhoseEngineEndsWithoutLeavingLeavesTheOthersScreensAtOnce) {
  Participant a;
  auto b = std::make_unique<Participant>();
  a.join("ending", 91);
  b->join("ending", 92);
  Meet(a, 91, *b, 92);
  b.reset();
  auto ended = std::chrono::steady_clock::now();
  EXPECT_TRUE(a.events.waitFor("userOffline 92 0", 1, 15000));
  // The server holds a session whose connection closed for 10 s, for a client to claim it back: one
  // that ends tells it, and leaves at once.
  EXPECT_LT(std::chrono::steady_clock::now() - ended, std::chrono::seconds(8));
}

TEST_F(ChannelTest, AServerRestartLosesTheConnectionAndTheCallComesBack) {
  Participant a, b;
  a.join("restart", 41);
  b.join("restart", 42);
  Meet(a, 41, b, 42);

  server.stop();
  EXPECT_TRUE(a.events.waitFor("connectionLost", 1, 5000));
  EXPECT_TRUE(b.events.waitFor("connectionLost", 1, 5000));
  EXPECT_EQ(a.send("written while the server was away"), 0);
  ASSERT_TRUE(server.start());
  EXPECT_TRUE(a.events.waitFor("rejoin restart 41", 1, 15000));
  EXPECT_TRUE(b.events.waitFor("rejoin restart 42", 1, 15000));
  Meet(a, 41, b, 42, 2);
  EXPECT_TRUE(b.events.waitFor("stream 41 written while the server was away", 1, 10000)) << "kept, then delivered";
}

TEST_F(ChannelTest, AnotherApplicationIdNeverMeetsTheChannelAndCannotEnterItsRoom) {
  Participant a("app-one"), b("app-two");
  a.join("private", 51);
  b.join("private", 52);
  EXPECT_TRUE(a.events.waitFor("join private 51", 1, 10000));
  EXPECT_TRUE(b.events.waitFor("join private 52", 1, 10000));
  std::this_thread::sleep_for(std::chrono::seconds(2));
  EXPECT_EQ(a.events.count("userJoined"), 0);
  EXPECT_EQ(b.events.count("userJoined"), 0);

  // A client that knows the room but not the application id is turned away.
  RoomClient client(server.url());
  EXPECT_EQ(client.join(live::RoomForChannel("app-one", "private").room, live::RoomForChannel("app-two", "private").pin,
                        "53"),
            433)
      << "unauthorized: the pin does not match";
  EXPECT_EQ(a.events.count("userJoined"), 0);
}

TEST_F(ChannelTest, AParticipantThatIsNoEngineIsAUserAndTextsDoNotWaitForIt) {
  Participant a;
  a.join("mixed", 71);
  ASSERT_TRUE(a.events.waitFor("join mixed 71", 1, 10000));
  std::string uid = std::to_string(live::UidForParticipantId("browser-tab"));
  {
    RoomClient browser(server.url());
    live::ChannelRoom room = live::RoomForChannel("test-app", "mixed");
    ASSERT_EQ(browser.join(room.room, room.pin, "browser-tab"), 0);
    EXPECT_TRUE(a.events.waitFor("userJoined " + uid, 1, 10000)) << "a participant whose id is no number";
    ASSERT_EQ(a.send("for the browser"), 0);
    // It never says it is ready for our texts: they go at once, with no miss reported.
    EXPECT_TRUE(a.events.waitFor("streamSettled", 1, 15000));
    EXPECT_EQ(a.events.count("streamError"), 0);
  }
  EXPECT_TRUE(a.events.waitFor("userOffline " + uid, 1, 10000)) << "its leaving is seen";
}

TEST_F(ChannelTest, AttendeesThatNeverPublishTakeNoPlaceAndTextsDoNotWaitForThem) {
  Participant a, b;
  a.join("ghosts", 81);
  ASSERT_TRUE(a.events.waitFor("join ghosts 81", 1, 10000));
  // Fifteen joins that pass for engines and never publish: as many as the room has places beside ours.
  live::ChannelRoom room = live::RoomForChannel("test-app", "ghosts");
  std::vector<std::unique_ptr<RoomClient>> ghosts;
  for (int i = 0; i < 15; ++i) {
    ghosts.push_back(std::make_unique<RoomClient>(server.url()));
    ASSERT_EQ(ghosts.back()->join(room.room, room.pin, std::to_string(300 + i), live::kEngineDisplay), 0);
  }
  b.join("ghosts", 82);
  Meet(a, 81, b, 82);
  EXPECT_EQ(a.events.count("userJoined"), 16) << "the attendees are users of the call all the same";

  ASSERT_EQ(a.send("past the ghosts"), 0);
  EXPECT_TRUE(b.events.waitFor("stream 81 past the ghosts", 1, 15000));
  EXPECT_TRUE(a.events.waitFor("streamSettled", 1, 15000));
  EXPECT_EQ(a.events.count("streamError"), 0) << "a text waited for attendees that cannot receive it";
}

TEST_F(ChannelTest, ARoomThatSomeoneElseMadeFirstIsNotJoined) {
  // Made by whoever knows the room's id (it travels in every join) before the channel's users: with
  // no pin, or with a pin of its own, and a secret it keeps to manage the room.
  live::ChannelRoom open = live::RoomForChannel("test-app", "squatted"),
                    pinned = live::RoomForChannel("test-app", "pinned");
  RoomClient squatter(server.url());
  ASSERT_EQ(squatter.create(open.room, ""), 0);
  ASSERT_EQ(squatter.create(pinned.room, "the squatter's pin"), 0);

  Participant a, b;
  a.join("squatted", 91);
  EXPECT_TRUE(a.events.waitFor("error 5 the channel's room on the server was not made by its users", 1, 15000));
  b.join("pinned", 92);
  EXPECT_TRUE(b.events.waitFor("error 104 the channel cannot be joined", 1, 15000));
  EXPECT_EQ(a.events.count("join"), 0);
  EXPECT_EQ(b.events.count("join"), 0);
}

TEST_F(ChannelTest, AUidAlreadyInTheChannelIsRefused) {
  Participant a, b, c;
  a.join("duplicate", 61);
  EXPECT_TRUE(a.events.waitFor("join duplicate 61", 1, 10000));
  b.join("duplicate", 61);
  EXPECT_TRUE(b.events.waitFor("error 103 uid 61 is already in channel duplicate", 1, 10000));
  EXPECT_EQ(b.events.count("join"), 0);
  EXPECT_EQ(a.events.count("userJoined"), 0) << "no silent takeover";

  c.join("duplicate", 0);
  EXPECT_TRUE(c.events.waitFor("join duplicate ", 1, 10000)) << "uid 0: the engine picks one";
  EXPECT_TRUE(a.events.waitFor("userJoined ", 1, 10000));
  EXPECT_EQ(c.events.count("join duplicate 0"), 0);
}

}  // namespace

int main(int argc, char** argv) {
  // No audio server: the synthetic microphone (a tone) and speaker are used, the same on every machine.
  setenv("PULSE_SERVER", "unix:/nonexistent", 1);
  testing::InitGoogleTest(&argc, argv);
  testing::AddGlobalTestEnvironment(new testing_support::XvfbServer());
  return RUN_ALL_TESTS();
}
