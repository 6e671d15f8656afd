/*
 * Runs tasks on one thread by due time. at() queues a task under the mutex and wakes run(), which
 * sleeps until the earliest one is due or an earlier one arrives.
 */
#include "scheduler.h"

#include "quelvo/no_throw.h"

namespace quelvo::sim {

Scheduler::Scheduler() : thread_([this] { run(); }) {}

Scheduler::~Scheduler() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void Scheduler::at(Clock::time_point when, Task task) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    queue_.push(Entry{when, nextSequence_++, std::move(task)});
  }
  wake_.notify_all();
}

void Scheduler::run() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    if (queue_.empty()) {
      wake_.wait(lock);
      continue;
    }
    // A copy: the queue may grow (and move its entries) while this thread waits.
    Clock::time_point due = queue_.top().when;
    if (due > Clock::now()) {
      wake_.wait_until(lock, due);
      continue;
    }
    // top() is const, but the entry is popped at once and the ordering does not look at its task,
    // so moving out is harmless.
    Task task = std::move(const_cast<Entry&>(queue_.top()).task);
    queue_.pop();
    // Unlocked while the task runs, because tasks call at() themselves.
    lock.unlock();
    util::NoThrow("a simulated engine task", task);
    lock.lock();
  }
}

}  // namespace quelvo::sim
