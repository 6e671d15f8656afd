// Calls over a link with a rate cap: two participants in this process through a local channel server,
// each with the synthetic camera at 640 x 480, 15 fps. User 202 sends and receives through an address
// of its own, 10.201.0.2, and the benchmark caps what leaves that address (its uplink), then what
// reaches it (its downlink), at 600 kbit/s with a token bucket (tc tbf, 200 ms of queue). Phases: clean,
// uplink capped for 30 s, lifted, downlink capped for 30 s, lifted. Prints for each phase, about the
// video through the capped direction (the pictures carry a camera's grain, so that they fill the
// encoder's target): pictures shown per second, frozen time, glass-to-glass p50 and
// p99 from 5 s into the phase on, when each second's p99 came under 400 ms for good, and the video
// rate the receiver got at the end; after a lift, when that rate was back at 90 % of the clean one.
// With --each-second, also each second's picture count and glass-to-glass p50 and p99. Each engine's
// log (rate changes among others) goes to rate_bench-<uid>.log in the current folder.
// Runs as root inside a private network namespace:
//   server/netns build/bench/rate_bench [--each-second]
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "link_round_trip.h"
#include "local_server.h"
#include "measure.h"
#include "stamp.h"
#include "stamped_pair.h"
#include "support/rate_cap.h"

namespace {

using namespace quelvo;

// What each receiver got of each user's video, every two seconds.
struct Rates : rtc::IRtcEngineEventHandler {
  void onFirstRemoteVideoDecoded(rtc::uid_t, int, int, int) override { ++decoded; }
  void onRemoteVideoStats(const rtc::RemoteVideoStats& stats) override {
    std::lock_guard lock(mutex);
    received[stats.uid].push_back({sdk::SteadyMicroseconds(), stats.receivedBitrate});
  }
  std::atomic<int> decoded{0};
  std::mutex mutex;
  std::map<unsigned, std::vector<std::pair<std::int64_t, int>>> received;
};

// The stamps, drawn over a camera's grain.
class GrainyStamper : public bench::Stamper {
 public:
  bool onCaptureVideoFrame(VideoFrame& frame) override {
    grain_.onCaptureVideoFrame(frame);
    return Stamper::onCaptureVideoFrame(frame);
  }

 private:
  testing_support::Grain grain_;
};

// The ages of the pictures shown in each second from startUs on.
std::map<std::int64_t, std::vector<double>> AgesPerSecond(const std::vector<bench::Stamper::Shown>& shown,
                                                          std::int64_t startUs) {
  std::map<std::int64_t, std::vector<double>> perSecond;
  for (const auto& picture : shown) perSecond[(picture.atUs - startUs) / 1'000'000].push_back(picture.ageUs);
  return perSecond;
}

// The seconds from startUs after which every second's p99 age stayed under 400 ms (-1: never).
double SettledAfter(const std::vector<bench::Stamper::Shown>& shown, std::int64_t startUs, std::int64_t endUs) {
  auto perSecond = AgesPerSecond(shown, startUs);
  std::int64_t seconds = (endUs - startUs) / 1'000'000;
  double settled = -1;
  for (std::int64_t s = seconds - 1; s >= 0; --s) {
    auto it = perSecond.find(s);
    if (it == perSecond.end() || bench::Percentile(it->second, 0.99) >= 400'000) break;
    settled = static_cast<double>(s);
  }
  return settled;
}

}  // namespace

int main(int argc, char** argv) {
  using testing_support::CapDirection;
  using testing_support::CapRate;
  if (!bench::PrepareCallBenchmark() || !testing_support::AddCappedAddress()) {
    std::fprintf(stderr, "rate_bench: run it as root inside a private network namespace: server/netns %s\n", argv[0]);
    return 2;
  }
  if (!CapRate(CapDirection::Uplink)) {
    std::fprintf(stderr, "rate_bench: tc with htb and tbf is needed\n");
    return 2;
  }
  CapRate(CapDirection::None);
  bool eachSecond = argc > 1 && std::string(argv[1]) == "--each-second";

  auto delay = bench::HoldLinks("rate_bench");
  if (!delay) return 2;
  bench::LocalServer server;
  if (!server.start()) return 1;
  GrainyStamper stamper;
  Rates rates;
  // User 202 takes the capped address as its engine starts.
  bench::StampedPair pair(
      "rate", stamper, rates,
      [](unsigned uid) {
        if (uid == bench::StampedPair::kSecond) setenv("QUELVO_ICE_ADDRESS", testing_support::kCappedAddress, 1);
      },
      "rate_bench");
  bench::StampedPair::SawEachOther([&] { return rates.decoded.load(); });

  struct Phase {
    const char* name;
    CapDirection cap;   // of user 202's link
    unsigned measured;  // whose video crosses the capped direction
    int seconds;
  };
  const Phase phases[] = {
      {"clean", CapDirection::None, 202, 15},           {"uplink capped", CapDirection::Uplink, 202, 30},
      {"uplink lifted", CapDirection::None, 202, 20},   {"downlink capped", CapDirection::Downlink, 201, 30},
      {"downlink lifted", CapDirection::None, 201, 20},
  };
  double cleanKbps = 0;
  for (const Phase& phase : phases) {
    bool clean = &phase == &phases[0];
    if (!CapRate(phase.cap)) return 1;
    std::int64_t startUs = sdk::SteadyMicroseconds();
    stamper.start();
    std::this_thread::sleep_for(std::chrono::seconds(phase.seconds));
    auto shown = stamper.stop()[phase.measured];
    std::int64_t endUs = sdk::SteadyMicroseconds();

    bench::Figures figures = bench::Summarise(shown, startUs, endUs);
    std::vector<double> later;
    for (const auto& picture : shown)
      if (picture.atUs >= startUs + 5'000'000) later.push_back(picture.ageUs);
    std::vector<std::pair<std::int64_t, int>> received;
    {
      std::lock_guard lock(rates.mutex);
      received = rates.received[phase.measured];
    }
    double endKbps = received.empty() ? 0 : received.back().second;
    if (clean) cleanKbps = endKbps;
    double backAfter = -1;
    if (phase.cap == CapDirection::None && !clean)
      for (const auto& [atUs, kbps] : received)
        if (atUs >= startUs && kbps >= 0.9 * cleanKbps) {
          backAfter = static_cast<double>(atUs - startUs) / 1e6;
          break;
        }
    std::printf(
        "%-16s user %u's video: %.1f pictures/s, frozen %.1f s of %d s, glass-to-glass after 5 s p50 %.0f ms p99 "
        "%.0f ms, p99 under 400 ms from %.0f s on, received %.0f kbit/s at the end",
        phase.name, phase.measured, figures.shownPerSecond, figures.frozenSeconds, phase.seconds,
        bench::Percentile(later, 0.5) / 1000, bench::Percentile(later, 0.99) / 1000,
        SettledAfter(shown, startUs, endUs), endKbps);
    if (backAfter >= 0) std::printf(", back at 90 %% of the clean rate after %.0f s", backAfter);
    std::printf("\n");
    if (eachSecond)
      for (auto& [second, ages] : AgesPerSecond(shown, startUs))
        std::printf("  %2lld s: %zu pictures, p50 %.0f ms, p99 %.0f ms\n", static_cast<long long>(second), ages.size(),
                    bench::Percentile(ages, 0.5) / 1000, bench::Percentile(ages, 0.99) / 1000);
    std::fflush(stdout);
  }
  CapRate(CapDirection::None);
  return 0;
}
