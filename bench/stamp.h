// The time stamp the call benchmarks draw into each captured picture and read back from each decoded
// one: 48 bits of the capture time in microseconds and a 24-bit check of them (RFC 4880's CRC-24), as
// 16 x 16 blocks (black 0, white 1) in three rows of 24 at the top left, coarse enough to survive the
// encoder. A picture decoded against a lost one shows an older stamp with a few blocks changed, which
// can read as a time a few milliseconds newer: only a stamp whose check holds reads back. A picture
// whose stamp does not read back as a plausible age newer than the last one (smeared or left over by
// a lost packet) does not count as shown.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "common/steady_clock.h"
#include "quelvo/media.h"
#include "quelvo/rtc_engine.h"
#include "quelvo/video_sink.h"

namespace bench {

// Shows each user on a view of its own that does nothing, as a call window shows those it lists on its
// surfaces: the engine pauses at the server the video that no view shows.
inline void ShowUsers(quelvo::rtc::IRtcEngine& engine, const std::vector<quelvo::rtc::uid_t>& uids) {
  struct NullSink : quelvo::media::IVideoSink {
    void onFrame(const quelvo::media::I420Frame&, int) override {}
  };
  static const auto sink = std::make_shared<NullSink>();
  for (quelvo::rtc::uid_t uid : uids) {
    auto view = static_cast<quelvo::rtc::view_t>(0xBE000000u + uid);
    quelvo::media::registerVideoSink(view, sink);
    engine.setupRemoteVideo({view, quelvo::rtc::RENDER_MODE_FIT, uid, nullptr});
  }
}

constexpr int kBlock = 16, kBitsPerRow = 24, kTimeBits = 48, kBits = kTimeBits + 24, kRows = kBits / kBitsPerRow;

inline std::uint32_t StampCheck(std::int64_t stamp) {
  std::uint32_t crc = 0xB704CE;
  for (int byte = 0; byte < kTimeBits / 8; ++byte) {
    crc ^= static_cast<std::uint32_t>((stamp >> (8 * byte)) & 0xff) << 16;
    for (int bit = 0; bit < 8; ++bit) {
      crc <<= 1;
      if (crc & 0x1000000) crc ^= 0x1864CFB;
    }
  }
  return crc & 0xFFFFFF;
}

inline void DrawStamp(quelvo::media::IVideoFrameObserver::VideoFrame& frame, std::int64_t stamp) {
  auto* y = static_cast<std::uint8_t*>(frame.yBuffer);
  std::uint32_t check = StampCheck(stamp);
  for (int bit = 0; bit < kBits; ++bit) {
    bool set = bit < kTimeBits ? (stamp >> bit) & 1 : (check >> (bit - kTimeBits)) & 1;
    std::uint8_t value = set ? 235 : 16;
    int x0 = (bit % kBitsPerRow) * kBlock, y0 = (bit / kBitsPerRow) * kBlock;
    for (int row = y0; row < y0 + kBlock; ++row)
      for (int col = x0; col < x0 + kBlock; ++col) y[row * frame.yStride + col] = value;
  }
}

// The stamp, or nothing when its check does not hold.
inline std::optional<std::int64_t> ReadStamp(const quelvo::media::IVideoFrameObserver::VideoFrame& frame) {
  const auto* y = static_cast<const std::uint8_t*>(frame.yBuffer);
  std::int64_t stamp = 0;
  std::uint32_t check = 0;
  for (int bit = 0; bit < kBits; ++bit) {
    int x = (bit % kBitsPerRow) * kBlock + kBlock / 2, row = (bit / kBitsPerRow) * kBlock + kBlock / 2;
    if (y[row * frame.yStride + x] <= 128) continue;
    if (bit < kTimeBits)
      stamp |= std::int64_t{1} << bit;
    else
      check |= 1u << (bit - kTimeBits);
  }
  if (check != StampCheck(stamp)) return std::nullopt;
  return stamp;
}

// Stamps what every participant captures and, while measuring, notes each picture shown with a stamp
// that reads back: when it was shown and its age, per sending user.
class Stamper : public quelvo::media::IVideoFrameObserver {
 public:
  struct Shown {
    std::int64_t atUs;
    double ageUs;
  };

  bool onCaptureVideoFrame(VideoFrame& frame) override {
    if (frame.width >= kBitsPerRow * kBlock && frame.height >= kRows * kBlock)
      DrawStamp(frame, quelvo::sdk::SteadyMicroseconds());
    return true;
  }
  bool onRenderVideoFrame(unsigned int uid, VideoFrame& frame) override {
    std::optional<std::int64_t> read = ReadStamp(frame);
    if (!read) return true;
    std::int64_t now = quelvo::sdk::SteadyMicroseconds(), stamp = *read, age = now - stamp;
    std::lock_guard lock(mutex_);
    // A picture whose stamp is not newer than the last one shown is a stale part of the screen.
    std::int64_t& newest = newestStamp_[uid];
    if (measuring_ && age > 0 && age < 5'000'000 && stamp > newest)
      shown_[uid].push_back({now, static_cast<double>(age)});
    if (age > 0 && age < 5'000'000) newest = std::max(newest, stamp);
    return true;
  }

  void start() {
    std::lock_guard lock(mutex_);
    shown_.clear();
    measuring_ = true;
  }
  // Stops measuring; what was shown, per sending user.
  std::map<unsigned, std::vector<Shown>> stop() {
    std::lock_guard lock(mutex_);
    measuring_ = false;
    return std::move(shown_);
  }

 private:
  std::mutex mutex_;
  bool measuring_ = false;
  std::map<unsigned, std::vector<Shown>> shown_;
  std::map<unsigned, std::int64_t> newestStamp_;
};

struct Figures {
  double frozenSeconds = 0, shownPerSecond = 0;
  std::vector<double> agesUs;
};

// One stream's pictures shown between startUs and endUs: the time its video was frozen (a gap between
// shown pictures over max(3 x the mean interval, mean + 150 ms)), pictures per second and their ages.
inline Figures Summarise(const std::vector<Stamper::Shown>& shown, std::int64_t startUs, std::int64_t endUs) {
  Figures figures;
  double seconds = static_cast<double>(endUs - startUs) / 1e6;
  figures.shownPerSecond = static_cast<double>(shown.size()) / seconds;
  std::vector<std::int64_t> times{startUs};
  for (const auto& picture : shown) {
    times.push_back(picture.atUs);
    figures.agesUs.push_back(picture.ageUs);
  }
  times.push_back(endUs);
  double meanUs = static_cast<double>(endUs - startUs) / static_cast<double>(std::max<std::size_t>(shown.size(), 1));
  double frozenAfterUs = std::max(3 * meanUs, meanUs + 150'000);
  for (std::size_t i = 1; i < times.size(); ++i) {
    auto gap = static_cast<double>(times[i] - times[i - 1]);
    if (gap > frozenAfterUs) figures.frozenSeconds += gap / 1e6;
  }
  return figures;
}

}  // namespace bench
