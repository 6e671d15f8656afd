// The view path: converting and scaling one 640 x 480 I420 frame for a surface, as a view's sink
// does on the engine's thread for every frame.
#include <benchmark/benchmark.h>

#include <vector>

#include "controls/frame_converter.h"

namespace {

void ConvertFor(benchmark::State& state, QSize view, int renderMode) {
  std::vector<std::uint8_t> y(640 * 480), u(320 * 240), v(320 * 240);
  for (std::size_t i = 0; i < y.size(); ++i) y[i] = static_cast<std::uint8_t>(i * 7);
  for (std::size_t i = 0; i < u.size(); ++i) u[i] = v[i] = static_cast<std::uint8_t>(i * 3);
  quelvo::media::I420Frame frame{640, 480, y.data(), u.data(), v.data(), 640, 320, 320, 0};
  std::vector<std::uint8_t> scratch;
  ConvertedFrame out;
  for (auto _ : state) {
    ConvertFrame(frame, renderMode, view, scratch, out);
    benchmark::DoNotOptimize(out.image.constBits());
  }
}

void BM_Fit960x624(benchmark::State& state) { ConvertFor(state, QSize(960, 624), 2); }
void BM_Fill960x624(benchmark::State& state) { ConvertFor(state, QSize(960, 624), 1); }
void BM_Fit192x144(benchmark::State& state) { ConvertFor(state, QSize(192, 144), 2); }

}  // namespace

BENCHMARK(BM_Fit960x624)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Fill960x624)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Fit192x144)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
