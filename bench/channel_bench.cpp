// Calls through a local channel server: N participants (default 2 and 5) in this process, each with
// the synthetic camera at 640 x 480, 15 fps. Prints the join time, the glass-to-glass latency (a
// time stamp drawn into each captured picture and read back from the decoded picture at every other
// participant), the CPU share per participant and of the server, and the time to rejoin after the
// server restarts. Runs inside a private network namespace:
//   server/netns build/bench/channel_bench [N...]
// With "scale": the CPU of one participant run as the call window runs it (the first four others on
// its surfaces) among N - 1 others that only send, each in a process of its own (default 2, 5, 8):
//   server/netns build/bench/channel_bench scale [N...]
// With "capacity": calls of four through one server, one call more each round up to CALLS (default
// 3): the server's CPU per call, and the calls of four one core of the server holds at that rate:
//   server/netns build/bench/channel_bench capacity [CALLS]
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/steady_clock.h"
#include "live/live_engine.h"
#include "local_server.h"
#include "measure.h"
#include "peer_process.h"
#include "stamp.h"

namespace {

using namespace quelvo;

struct Participant : rtc::IRtcEngineEventHandler {
  void onJoinChannelSuccess(const char*, rtc::uid_t, int) override { joinedUs = sdk::SteadyMicroseconds(); }
  void onRejoinChannelSuccess(const char*, rtc::uid_t, int) override { rejoinedUs = sdk::SteadyMicroseconds(); }
  void onFirstRemoteVideoDecoded(rtc::uid_t, int, int, int) override {
    std::int64_t none = 0;
    firstDecodedUs.compare_exchange_strong(none, sdk::SteadyMicroseconds());
    ++decoded;
  }
  std::int64_t createdUs = sdk::SteadyMicroseconds();
  std::atomic<std::int64_t> joinedUs{0}, rejoinedUs{0}, firstDecodedUs{0};
  std::atomic<int> decoded{0};
  rtc::IRtcEngine* engine = nullptr;
};

constexpr std::size_t kSurfaces = 4;  // remote users the call window shows

// Users firstUid, firstUid + 1, ... up to count of them, joining channel at 640 x 480, each showing
// the first four others as the call window does (the rest, their sound, unseen).
void JoinCall(std::vector<std::unique_ptr<Participant>>& participants, const std::string& channel, int count,
              rtc::uid_t firstUid, bench::Stamper* stamper) {
  for (int i = 0; i < count; ++i) {
    auto participant = std::make_unique<Participant>();
    participant->engine = new live::LiveEngine();
    participant->engine->initialize({participant.get(), "bench-app"});
    if (stamper) {
      void* media = nullptr;
      participant->engine->queryInterface(rtc::QUELVO_IID_MEDIA_ENGINE, &media);
      static_cast<media::IMediaEngine*>(media)->registerVideoFrameObserver(stamper);
    }
    participant->engine->setVideoProfile(rtc::VIDEO_PROFILE_480P, false);
    participant->engine->startPreview();
    participant->engine->joinChannel(nullptr, channel.c_str(), nullptr, firstUid + static_cast<rtc::uid_t>(i));
    std::vector<rtc::uid_t> shown;
    for (int other = 0; other < count && shown.size() < kSurfaces; ++other)
      if (other != i) shown.push_back(firstUid + static_cast<rtc::uid_t>(other));
    bench::ShowUsers(*participant->engine, shown);
    participants.push_back(std::move(participant));
  }
}

// Whether every participant has decoded the others of its call (of `count`) within 30 s.
bool AllMet(const std::vector<std::unique_ptr<Participant>>& participants, int count) {
  return bench::WaitUntil(
      [&] {
        for (auto& p : participants)
          if (p->decoded < count - 1) return false;
        return true;
      },
      30);
}

void Measure(int count, bool restart) {
  bench::LocalServer server;
  if (!server.start()) return;
  bench::Stamper stamper;
  std::vector<std::unique_ptr<Participant>> participants;
  JoinCall(participants, "bench-" + std::to_string(count), count, 100, &stamper);
  bool met = AllMet(participants, count);
  std::vector<double> joinMs, decodedMs;
  for (auto& p : participants) {
    joinMs.push_back(static_cast<double>(p->joinedUs - p->createdUs) / 1000);
    decodedMs.push_back(static_cast<double>(p->firstDecodedUs - p->createdUs) / 1000);
  }
  std::printf(
      "%d participants%s: join %.0f ms median (max %.0f) after the engine was made; first remote frame "
      "%.0f ms median (max %.0f)\n",
      count, met ? "" : " (NOT ALL MET)", bench::Percentile(joinMs, 0.5), bench::Percentile(joinMs, 1),
      bench::Percentile(decodedMs, 0.5), bench::Percentile(decodedMs, 1));

  std::this_thread::sleep_for(std::chrono::seconds(2));
  int janus = server.janusPid();
  double cpu = bench::ProcessCpuSeconds(), janusCpu = bench::OtherProcessCpuSeconds(janus);
  stamper.start();
  constexpr int kSeconds = 10;
  std::this_thread::sleep_for(std::chrono::seconds(kSeconds));
  std::vector<double> latencies;
  for (const auto& [uid, shown] : stamper.stop())
    for (const bench::Stamper::Shown& picture : shown) latencies.push_back(picture.ageUs);
  double perParticipant = (bench::ProcessCpuSeconds() - cpu) / kSeconds / count;
  double janusShare = (bench::OtherProcessCpuSeconds(janus) - janusCpu) / kSeconds;
  std::printf("  glass-to-glass (capture to decoded picture) over %zu pictures: median %.1f ms, p99 %.1f ms\n",
              latencies.size(), bench::Percentile(latencies, 0.5) / 1000, bench::Percentile(latencies, 0.99) / 1000);
  std::printf("  CPU: %.1f %% of one core per participant, server %.1f %%\n", 100 * perParticipant, 100 * janusShare);

  if (restart) {
    server.stop();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    std::int64_t restartedUs = sdk::SteadyMicroseconds();
    for (auto& p : participants) p->decoded = 0;
    server.start();
    bool back = bench::WaitUntil(
        [&] {
          for (auto& p : participants)
            if (!p->rejoinedUs || p->decoded < count - 1) return false;
          return true;
        },
        30);
    std::vector<double> rejoinMs;
    for (auto& p : participants) rejoinMs.push_back(static_cast<double>(p->rejoinedUs - restartedUs) / 1000);
    std::printf(
        "  server restart: rejoined %.0f ms median (max %.0f) after the new server was started (it takes "
        "about 400 ms to listen)%s\n",
        bench::Percentile(rejoinMs, 0.5), bench::Percentile(rejoinMs, 1), back ? "" : "; video NOT back for all");
  }
  for (auto& p : participants) p->engine->release();
  server.stop();
}

void MeasureOneAmong(int count) {
  bench::LocalServer server;
  if (!server.start()) return;
  std::string channel = "scale-" + std::to_string(count);
  Participant full;
  full.engine = new live::LiveEngine();
  full.engine->initialize({&full, "bench-app"});
  full.engine->setVideoProfile(rtc::VIDEO_PROFILE_480P, false);
  full.engine->startPreview();
  full.engine->joinChannel(nullptr, channel.c_str(), nullptr, 100);
  std::vector<rtc::uid_t> shown;
  std::vector<std::unique_ptr<bench::PeerProcess>> others;
  for (int i = 1; i < count; ++i) {
    auto uid = static_cast<rtc::uid_t>(100 + i);
    if (shown.size() < kSurfaces) shown.push_back(uid);
    others.push_back(std::make_unique<bench::PeerProcess>(channel, uid, "bench-app"));
  }
  bench::ShowUsers(*full.engine, shown);
  bool met = bench::WaitUntil([&] { return full.decoded >= count - 1; }, 60);
  // The video of those it does not show stops a few seconds after their first picture.
  std::this_thread::sleep_for(std::chrono::seconds(5));
  double cpu = bench::ProcessCpuSeconds();
  constexpr int kSeconds = 10;
  std::this_thread::sleep_for(std::chrono::seconds(kSeconds));
  std::printf("one participant among %d, showing %zu of them%s: %.1f %% of one core\n", count, shown.size(),
              met ? "" : " (NOT ALL SEEN)", 100 * (bench::ProcessCpuSeconds() - cpu) / kSeconds);
  std::fflush(stdout);
  others.clear();
  full.engine->release();
}

void Capacity(int maxCalls) {
  constexpr int kPerCall = 4;
  bench::LocalServer server;
  if (!server.start()) return;
  std::vector<std::unique_ptr<Participant>> participants;
  double perCall = 0;
  for (int calls = 1; calls <= maxCalls; ++calls) {
    JoinCall(participants, "capacity-" + std::to_string(calls), kPerCall, static_cast<rtc::uid_t>(100 * calls),
             nullptr);
    bool met = AllMet(participants, kPerCall);
    std::this_thread::sleep_for(std::chrono::seconds(3));
    int janus = server.janusPid();
    double cpu = bench::ProcessCpuSeconds(), janusCpu = bench::OtherProcessCpuSeconds(janus);
    constexpr int kSeconds = 10;
    std::this_thread::sleep_for(std::chrono::seconds(kSeconds));
    double janusShare = (bench::OtherProcessCpuSeconds(janus) - janusCpu) / kSeconds;
    perCall = janusShare / calls;
    std::printf(
        "%d calls of %d at 640x480%s: the server %.1f %% of one core (%.1f %% a call), the %zu participants %.0f %% "
        "of one core\n",
        calls, kPerCall, met ? "" : " (NOT ALL MET)", 100 * janusShare, 100 * perCall, participants.size(),
        100 * (bench::ProcessCpuSeconds() - cpu) / kSeconds);
    std::fflush(stdout);
  }
  if (perCall > 0)
    std::printf("at %.1f %% a call, one core of the server holds about %.0f calls of %d\n", 100 * perCall, 1 / perCall,
                kPerCall);
  for (auto& p : participants) p->engine->release();
  server.stop();
}

}  // namespace

int main(int argc, char** argv) {
  if (!bench::PrepareCallBenchmark()) {
    std::fprintf(stderr, "channel_bench: run it inside a private network namespace: server/netns %s\n", argv[0]);
    return 2;
  }
  if (argc > 1 && std::string(argv[1]) == "capacity") {
    Capacity(argc > 2 ? std::atoi(argv[2]) : 3);
    return 0;
  }
  bool scale = argc > 1 && std::string(argv[1]) == "scale";
  std::vector<int> counts;
  for (int i = scale ? 2 : 1; i < argc; ++i) counts.push_back(std::atoi(argv[i]));
  if (counts.empty()) counts = scale ? std::vector<int>{2, 5, 8} : std::vector<int>{2, 5};
  for (int count : counts) {
    if (scale)
      MeasureOneAmong(count);
    else
      Measure(count, count == counts.front());
  }
  return 0;
}
