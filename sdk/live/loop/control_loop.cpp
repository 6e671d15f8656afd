/*
 * Turns functions into GLib sources on a private main context that one thread of its own runs.
 * post, after and every differ only in the source they create: attach wraps each task in a check
 * of the stopped flag and hands it to the context. runAndWait is post plus a condition variable.
 * Once stop has set the flag, sources that are still dispatched do nothing and are removed.
 */
#include "live/loop/control_loop.h"

#include <condition_variable>
#include <mutex>

#include "quelvo/no_throw.h"

namespace quelvo::live {
namespace {

using Task = std::function<bool()>;

gboolean RunTask(gpointer data) {
  // A task that throws is removed; the loop and the tasks after it go on.
  return util::NoThrow("a control-thread task", false, *static_cast<Task*>(data)) ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
}
// Runs when the source is destroyed, whether or not its task ever ran.
void FreeTask(gpointer data) { delete static_cast<Task*>(data); }

}  // namespace

ControlLoop::ControlLoop() : context_(g_main_context_new()), loop_(g_main_loop_new(context_, FALSE)) {
  thread_ = std::thread([this] {
    // Makes this the default context of the thread, so that asynchronous GLib calls begun in a
    // task also finish here.
    g_main_context_push_thread_default(context_);
    g_main_loop_run(loop_);
    g_main_context_pop_thread_default(context_);
  });
}

ControlLoop::~ControlLoop() {
  stop();
  if (thread_.joinable()) thread_.join();
  g_main_loop_unref(loop_);
  g_main_context_unref(context_);
}

void ControlLoop::stop() {
  // Tasks that are ready together are dispatched together: each checks the flag itself.
  stopped_ = true;
  g_main_loop_quit(loop_);
  // The loop thread cannot join itself; after a stop from one of its own tasks the join is left to
  // the destructor.
  if (!onLoopThread() && thread_.joinable()) thread_.join();
}

unsigned ControlLoop::attach(GSource* source, Task task) {
  Task guarded = [this, task = std::move(task)] { return !stopped_ && task(); };
  g_source_set_callback(source, RunTask, new Task(std::move(guarded)), FreeTask);
  unsigned id = g_source_attach(source, context_);
  // The context keeps its own reference, so the source lives until it is removed or the context is
  // freed.
  g_source_unref(source);
  return id;
}

void ControlLoop::post(std::function<void()> task) {
  attach(g_idle_source_new(), [task = std::move(task)] {
    task();
    return false;
  });
}

unsigned ControlLoop::after(unsigned delayMs, std::function<void()> task) {
  return attach(g_timeout_source_new(delayMs), [task = std::move(task)] {
    task();
    return false;
  });
}

unsigned ControlLoop::every(unsigned intervalMs, std::function<bool()> task) {
  return attach(g_timeout_source_new(intervalMs), std::move(task));
}

void ControlLoop::cancel(unsigned sourceId) {
  // A task that has finished has no source any more, and cancelling its id finds nothing.
  if (GSource* source = g_main_context_find_source_by_id(context_, sourceId)) g_source_destroy(source);
}

namespace {
// A count and not a flag, so that scopes can nest on one thread.
thread_local int mediaThreadScopes = 0;
}  // namespace

ControlLoop::MediaThreadScope::MediaThreadScope() { ++mediaThreadScopes; }
ControlLoop::MediaThreadScope::~MediaThreadScope() { --mediaThreadScopes; }
bool ControlLoop::MediaThreadScope::active() { return mediaThreadScopes > 0; }

bool ControlLoop::runAndWait(const std::function<void()>& task) {
  if (onLoopThread()) {
    task();
    return true;
  }
  // Nothing would ever run it: a stopped loop, or a media thread (see the header).
  if (stopped_ || MediaThreadScope::active()) return false;
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;
  post([&] {
    task();
    // Notifying under the lock keeps the waiter from returning, and destroying these locals,
    // before notify_all is done.
    std::lock_guard lock(mutex);
    finished = true;
    done.notify_all();
  });
  std::unique_lock lock(mutex);
  done.wait(lock, [&] { return finished; });
  return true;
}

}  // namespace quelvo::live
