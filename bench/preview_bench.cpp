// The live engine's preview: capture-to-view latency (median, p99), the process's CPU share at 640 x 480
// and 15 or 30 fps, the time from startPreview to the first frame, and the memory with the preview
// running. The view here converts every frame for a 960 x 624 surface, as a call window's does.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "controls/frame_converter.h"
#include "live/live_engine.h"
#include "measure.h"
#include "quelvo/video_sink.h"

namespace {

using Clock = std::chrono::steady_clock;

// Ages come from subtracting captureTimeUs, so this has to read the same steady clock as the
// capture does.
long long NowUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch()).count();
}

// The clock is read after the conversion, so the latency includes the cost of converting. The lock
// covers only the list, which main clears and copies while frames arrive.
struct LatencySink : quelvo::media::IVideoSink {
  void onFrame(const quelvo::media::I420Frame& frame, int mode) override {
    ConvertedFrame out;
    ConvertFrame(frame, mode, QSize(960, 624), scratch, out);
    std::lock_guard lock(mutex);
    latenciesUs.push_back(static_cast<double>(NowUs() - frame.captureTimeUs));
  }
  std::mutex mutex;
  std::vector<std::uint8_t> scratch;
  std::vector<double> latenciesUs;
};

struct Handler : quelvo::rtc::IRtcEngineEventHandler {
  void onFirstLocalVideoFrame(int, int, int elapsed) override { firstFrameMs = elapsed; }
  // Stays -1, and is printed so, if no first frame is reported.
  std::atomic<int> firstFrameMs{-1};
};

}  // namespace

int main() {
  for (int profile : {quelvo::rtc::VIDEO_PROFILE_480P, quelvo::rtc::VIDEO_PROFILE_480P_30}) {
    Handler handler;
    auto* engine = new quelvo::live::LiveEngine();
    engine->initialize({&handler, "bench"});
    auto sink = std::make_shared<LatencySink>();
    // The sink is registered under the same view number that setupLocalVideo names below.
    quelvo::media::registerVideoSink(0xB001, sink);
    engine->setVideoProfile(profile, false);
    engine->setupLocalVideo({0xB001, quelvo::rtc::RENDER_MODE_FIT, 0, nullptr});
    engine->startPreview();
    // The first second is left out of the figures: its latencies are cleared and the CPU baseline
    // is taken after it.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    double cpu = bench::ProcessCpuSeconds();
    {
      std::lock_guard lock(sink->mutex);
      sink->latenciesUs.clear();
    }
    constexpr int kSeconds = 10;
    std::this_thread::sleep_for(std::chrono::seconds(kSeconds));
    // CPU time of all threads over elapsed time: 1.2 s in 10 s gives 0.12, printed as 12.0 %.
    // Several busy threads can exceed 100 %.
    double share = (bench::ProcessCpuSeconds() - cpu) / kSeconds;
    // Read before stopPreview, so that it includes the running preview.
    long memory = bench::ResidentKiB();
    std::vector<double> latencies;
    {
      std::lock_guard lock(sink->mutex);
      latencies = sink->latenciesUs;
    }
    engine->stopPreview();
    quelvo::media::unregisterVideoSink(0xB001);
    engine->release();
    // Latencies are in microseconds, hence the division by 1000. Of 150 sorted values, the median
    // is element 75 and p99 element 148, counted from 0.
    std::printf(
        "profile %d: %zu frames in %d s; capture-to-view latency median %.2f ms, p99 %.2f ms; "
        "CPU %.1f %% of one core; first frame %d ms after startPreview; resident memory %ld KiB\n",
        profile, latencies.size(), kSeconds, bench::Percentile(latencies, 0.5) / 1000,
        bench::Percentile(latencies, 0.99) / 1000, 100 * share, handler.firstFrameMs.load(), memory);
  }
  return 0;
}
