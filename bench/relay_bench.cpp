// Relay figures: callbacks per second relayed from 4 engine threads to the UI thread (every record
// freed), and the latency from callback to window handler, under load and one event at a time.
#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "engine/event_relay.h"
#include "platform/window.h"

namespace {

using Clock = std::chrono::steady_clock;

class Receiver : public platform::Window {
 public:
  explicit Receiver(std::vector<Clock::time_point>& sent) : sent_(sent) {
    Create(nullptr, platform::Rect{0, 0, 1, 1}, 0, false);
  }
  platform::LRESULT WindowProc(platform::UINT message, platform::WPARAM wParam, platform::LPARAM) override {
    if (message == QVMSG_USER_JOINED) {
      auto index = EventRecord<QVEVT_USER_JOINED>(wParam).uid;
      latencies.push_back(std::chrono::duration<double, std::micro>(Clock::now() - sent_[index]).count());
    }
    return 0;
  }
  std::vector<double> latencies;

 private:
  std::vector<Clock::time_point>& sent_;
};

void PrintLatency(const char* what, std::vector<double> values) {
  std::sort(values.begin(), values.end());
  std::printf("%s: median %.1f us, p99 %.1f us (%zu events)\n", what, values[values.size() / 2],
              values[values.size() * 99 / 100], values.size());
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  constexpr int kThreads = 4, kEach = 100000, kTotal = kThreads * kEach;
  std::vector<Clock::time_point> sent(kTotal);
  Receiver receiver(sent);
  CQVEngineEventHandler handler;
  handler.SetMsgReceiver(receiver.GetSafeHwnd());

  // Under load: four threads relay as fast as they can while the UI thread handles.
  QElapsedTimer timer;
  timer.start();
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        unsigned index = static_cast<unsigned>(t * kEach + i);
        sent[index] = Clock::now();
        handler.onUserJoined(index, 0);
      }
    });
  while (receiver.latencies.size() < kTotal) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
  for (auto& thread : threads) thread.join();
  std::printf("relayed %d callbacks from %d threads in %.2f s: %.0f callbacks/s\n", kTotal, kThreads, seconds,
              kTotal / seconds);
  PrintLatency("latency under load", receiver.latencies);

  // One at a time: the cost of the hand-over itself.
  receiver.latencies.clear();
  constexpr int kSingles = 5000;
  std::thread single([&] {
    for (unsigned i = 0; i < kSingles; ++i) {
      sent[i] = Clock::now();
      handler.onUserJoined(i, 0);
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  });
  while (receiver.latencies.size() < kSingles) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
  single.join();
  PrintLatency("latency one at a time", receiver.latencies);
  return 0;
}
