// The live engine's control thread: a GLib main loop of its own. Bus messages, timers and every
// callback to the program's event handler run here.
#pragma once

#include <glib.h>

#include <atomic>
#include <cassert>
#include <functional>
#include <thread>

namespace quelvo::live {

class ControlLoop {
 public:
  ControlLoop();
  ~ControlLoop();  // stop(), then frees what is still queued without running it
  ControlLoop(const ControlLoop&) = delete;
  ControlLoop& operator=(const ControlLoop&) = delete;

  // Ends the loop: no task runs after the one running now, not even one already queued. From another
  // thread it also waits for the thread to end. Nothing may wait for the loop afterwards.
  void stop();

  GMainContext* context() const { return context_; }
  // Runs task on the control thread, soon.
  void post(std::function<void()> task);
  // Runs task on the control thread after delayMs; the returned source id can be removed.
  unsigned after(unsigned delayMs, std::function<void()> task);
  // Calls task every intervalMs until it returns false or cancel(id).
  unsigned every(unsigned intervalMs, std::function<bool()> task);
  void cancel(unsigned sourceId);
  // Runs task on the control thread and waits for it (at once when already there). Refused (false,
  // task not run) once the loop is stopped, and on a thread inside a MediaThreadScope: stopping a
  // pipeline on the control thread waits for the pipeline's media threads, so a media thread waiting
  // for the loop could wait for ever.
  bool runAndWait(const std::function<void()>& task);

  // While one lives, the calling thread is a media thread handing data to the program (observers,
  // views): the program's code there may call the engine, which then must not wait for the loop.
  class MediaThreadScope {
   public:
    MediaThreadScope();
    ~MediaThreadScope();
    MediaThreadScope(const MediaThreadScope&) = delete;
    MediaThreadScope& operator=(const MediaThreadScope&) = delete;
    static bool active();
  };
  bool onLoopThread() const { return std::this_thread::get_id() == thread_.get_id(); }
  // For methods whose contract is "control thread only": debug builds stop when it is broken.
  void assertOnLoopThread() const { assert(onLoopThread()); }

 private:
  unsigned attach(GSource* source, std::function<bool()> task);

  GMainContext* context_;
  GMainLoop* loop_;
  std::atomic<bool> stopped_{false};
  std::thread thread_;
};

}  // namespace quelvo::live
