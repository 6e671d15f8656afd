// Calls through a local channel server: N participants (default 2 and 5) in this process, each with
// the synthetic camera at 640 x 480, 15 fps. Prints the join time, the glass-to-glass latency (a
// time stamp drawn into each captured picture and read back from the decoded picture at every other
// participant), the CPU share per participant and of the server, and the time to rejoin after the
// server restarts. Runs inside a private network namespace:
//   server/netns build/bench/channel_bench [N...]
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

void Measure(int count, bool restart) {
  bench::LocalServer server;
  if (!server.start()) return;
  bench::Stamper stamper;
  std::vector<std::unique_ptr<Participant>> participants;
  std::string channel = "bench-" + std::to_string(count);
  for (int i = 0; i < count; ++i) {
    auto participant = std::make_unique<Participant>();
    participant->engine = new live::LiveEngine();
    participant->engine->initialize({participant.get(), "bench-app"});
    void* media = nullptr;
    participant->engine->queryInterface(rtc::QUELVO_IID_MEDIA_ENGINE, &media);
    static_cast<media::IMediaEngine*>(media)->registerVideoFrameObserver(&stamper);
    participant->engine->setVideoProfile(rtc::VIDEO_PROFILE_480P, false);
    participant->engine->startPreview();
    participant->engine->joinChannel(nullptr, channel.c_str(), nullptr, static_cast<rtc::uid_t>(100 + i));
    participants.push_back(std::move(participant));
  }
  bool met = bench::WaitUntil(
      [&] {
        for (auto& p : participants)
          if (p->decoded < count - 1) return false;
        return true;
      },
      30);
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

}  // namespace

int main(int argc, char** argv) {
  if (!bench::PrepareCallBenchmark()) {
    std::fprintf(stderr, "channel_bench: run it inside a private network namespace: server/netns %s\n", argv[0]);
    return 2;
  }
  std::vector<int> counts;
  for (int i = 1; i < argc; ++i) counts.push_back(std::atoi(argv[i]));
  if (counts.empty()) counts = {2, 5};
  for (int count : counts) Measure(count, count == counts.front());
  return 0;
}
