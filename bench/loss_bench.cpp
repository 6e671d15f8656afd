// Calls under random packet loss: two participants in this process through a local channel server,
// each with the synthetic camera at 640 x 480, 15 fps. For each loss rate (default 0, 2, 5 and 10 %)
// every UDP packet in the namespace is dropped with that probability (iptables), so both legs of each
// stream lose packets, for 20 s. Prints per rate, over both streams: the time the video was frozen (a
// gap between shown pictures over max(3 x the mean interval, mean + 150 ms)), pictures shown per
// second, and the glass-to-glass latency. Runs as root inside a private network namespace:
//   server/netns build/bench/loss_bench [percent...]
// Each engine's log (the jitter buffers' changes, the send rate) goes to loss_bench-<uid>.log in the
// current folder.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "link_round_trip.h"
#include "local_server.h"
#include "measure.h"
#include "stamp.h"
#include "stamped_pair.h"

namespace {

using namespace quelvo;

constexpr int kSeconds = 20;

}  // namespace

int main(int argc, char** argv) {
  if (!bench::PrepareCallBenchmark()) {
    std::fprintf(stderr, "loss_bench: run it as root inside a private network namespace: server/netns %s\n", argv[0]);
    return 2;
  }
  std::vector<double> rates;
  for (int i = 1; i < argc; ++i) rates.push_back(std::atof(argv[i]));
  if (rates.empty()) rates = {0, 2, 5, 10};
  if (!bench::DropUdp(0)) {
    std::fprintf(stderr, "loss_bench: iptables is needed (scripts/setup installs it)\n");
    return 2;
  }

  auto delay = bench::HoldLinks("loss_bench");
  if (!delay) return 2;
  bench::LocalServer server;
  if (!server.start()) return 1;
  bench::Stamper stamper;
  bench::DecodedCount decoded;
  bench::StampedPair pair("loss", stamper, decoded, {}, "loss_bench");
  bench::StampedPair::SawEachOther([&] { return decoded.count.load(); });

  for (double rate : rates) {
    if (!bench::DropUdp(rate)) return 1;
    std::this_thread::sleep_for(std::chrono::seconds(2));  // the receivers adapt
    std::int64_t startUs = sdk::SteadyMicroseconds();
    stamper.start();
    std::this_thread::sleep_for(std::chrono::seconds(kSeconds));
    auto shown = stamper.stop();
    std::int64_t endUs = sdk::SteadyMicroseconds();
    double frozen = 0, perSecond = 0;
    std::vector<double> ages;
    for (unsigned uid : {201u, 202u}) {
      bench::Figures figures = bench::Summarise(shown[uid], startUs, endUs);
      frozen += figures.frozenSeconds / 2;
      perSecond += figures.shownPerSecond / 2;
      ages.insert(ages.end(), figures.agesUs.begin(), figures.agesUs.end());
    }
    std::printf(
        "%4.1f %% loss: frozen %.1f s of %d s, %.1f pictures shown per second, glass-to-glass median %.1f ms, p99 "
        "%.1f ms (mean of the two streams)\n",
        rate, frozen, kSeconds, perSecond, bench::Percentile(ages, 0.5) / 1000, bench::Percentile(ages, 0.99) / 1000);
    std::fflush(stdout);
  }
  bench::DropUdp(0);
  return 0;
}
