// Frames handed to a view: sizes, strides and render modes as an engine might send them, with planes
// that hold what the sizes say (as an engine's do). The view converts each for its own size.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "controls/view_sink.h"

namespace {

int Read16(const std::uint8_t* p) {
  std::int16_t value;
  std::memcpy(&value, p, 2);
  return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 15) return 0;
  // Large pictures only slow the search down: sizes are kept within 1024.
  int width = Read16(data) % 1025, height = Read16(data + 2) % 1025;
  int yStride = Read16(data + 4) % 2049, uStride = Read16(data + 6) % 2049, vStride = Read16(data + 8) % 2049;
  int viewWidth = Read16(data + 10) % 1025, viewHeight = Read16(data + 12) % 1025;
  int renderMode = data[14] % 4;
  auto planeBytes = [](int stride, int rows) {
    return stride > 0 && rows > 0 ? static_cast<std::size_t>(stride) * static_cast<std::size_t>(rows) : 1;
  };
  std::vector<std::uint8_t> y(planeBytes(yStride, height)), u(planeBytes(uStride, (height + 1) / 2)),
      v(planeBytes(vStride, (height + 1) / 2));
  // The picture's own bytes come from the rest of the input.
  for (std::size_t i = 15; i < size; ++i) y[(i - 15) % y.size()] = data[i];
  quelvo::media::I420Frame frame{width, height, y.data(), u.data(), v.data(), yStride, uStride, vStride, 0};
  ViewSink sink(0);
  sink.SetViewSize(QSize(viewWidth, viewHeight));
  sink.onFrame(frame, renderMode);
  ConvertedFrame shown = sink.Newest();
  if (!shown.image.isNull() && !QRect(0, 0, viewWidth, viewHeight).contains(shown.target)) __builtin_trap();
  return 0;
}
