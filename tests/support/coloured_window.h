// A plain window of one colour on the X server that DISPLAY names, shown before the constructor
// returns: something known to share.
#pragma once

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
    // Shown once the server says so.
    XEvent event;
    do XNextEvent(display_, &event);
    while (event.type != MapNotify);
    XSync(display_, False);
  }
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
};

}  // namespace testing_support
