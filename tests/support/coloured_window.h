// A plain window of one colour on the X server that DISPLAY names, shown before the constructor
// returns: something known to share.
#pragma once

#include <chrono>
#include <thread>

// X11 after the rest: it defines names (Status, None) that other headers use.
#include <X11/Xlib.h>

namespace testing_support {

class ColouredWindow {
 public:
  explicit ColouredWindow(unsigned long rgb) : display_(XOpenDisplay(nullptr)) {
    if (!display_) return;
    window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 100, 100, 320, 240, 0, 0, rgb);
    XSelectInput(display_, window_, StructureNotifyMask | ExposureMask);
    XMapWindow(display_, window_);
    XSync(display_, False);
    // Shown once the server says so (a few seconds at most: a test must fail, not hang).
    for (int waited = 0; waited < 5000 && !shown_; waited += 10) {
      while (!shown_ && XPending(display_)) {
        XEvent event;
        XNextEvent(display_, &event);
        shown_ = event.type == MapNotify;
      }
      if (!shown_) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  bool shown() const { return shown_; }
  ~ColouredWindow() {
    if (display_) XCloseDisplay(display_);
  }
  void Destroy() {
    XDestroyWindow(display_, window_);
    XSync(display_, False);
  }
  unsigned long id() const { return window_; }

 private:
  Display* display_;
  Window window_ = 0;
  bool shown_ = false;
};

}  // namespace testing_support
