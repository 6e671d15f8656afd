// What the live engine's tests share: a view that counts what reaches it, engine ownership, waiting.
#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <thread>

#include "quelvo/rtc_engine.h"
#include "quelvo/video_sink.h"
#include "support/wait_bound.h"

namespace testing_support {

// A view: counts frames and keeps the size and a chroma sample of the last one.
struct Sink : quelvo::media::IVideoSink {
  void onFrame(const quelvo::media::I420Frame& f, int) override {
    std::lock_guard lock(mutex);
    ++frames;
    width = f.width;
    height = f.height;
    u = f.u[f.uStride * 10 + 10];
    v = f.v[f.vStride * 10 + 10];
  }
  int count() {
    std::lock_guard lock(mutex);
    return frames;
  }
  std::mutex mutex;
  int frames = 0, width = 0, height = 0, u = -1, v = -1;
};

struct Release {
  void operator()(quelvo::rtc::IRtcEngine* e) const { e->release(); }
};

inline bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 5000) {
  for (int waited = 0; waited < WaitBoundMs(timeoutMs); waited += 10) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return condition();
}

}  // namespace testing_support
