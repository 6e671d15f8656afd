// The simulated engine's own thread: runs tasks in time order, one at a time.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <queue>
#include <thread>
#include <vector>

namespace quelvo::sim {

class Scheduler {
 public:
  using Clock = std::chrono::steady_clock;
  using Task = std::function<void()>;

  Scheduler();
  ~Scheduler();  // stops the thread; tasks still queued are dropped
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;

  void post(Task task) { at(Clock::now(), std::move(task)); }
  void after(std::chrono::microseconds delay, Task task) { at(Clock::now() + delay, std::move(task)); }
  void at(Clock::time_point when, Task task);

 private:
  struct Entry {
    Clock::time_point when;
    unsigned long sequence;  // keeps tasks of the same time in posting order
    Task task;
    bool operator>(const Entry& other) const {
      return when != other.when ? when > other.when : sequence > other.sequence;
    }
  };
  void run();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::priority_queue<Entry, std::vector<Entry>, std::greater<>> queue_;
  unsigned long nextSequence_ = 0;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace quelvo::sim
