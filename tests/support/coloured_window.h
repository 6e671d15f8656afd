// A plain window of one colour on the X server that DISPLAY names, shown before the constructor
// returns: something known to share.
#pragma once

#include <chrono>
#include <thread>

// X11 after the rest: it defines names (Status, None) that other headers use.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace testing_support {

class ColouredWindow {
 public:
  struct Options {
    int x = 100, y = 100, width = 320, height = 240;
    bool overrideRedirect = false;  // a menu or tooltip: no window manager touches it
    bool mapped = true;
  };

  explicit ColouredWindow(unsigned long rgb) : ColouredWindow(rgb, Options{}) {}
  ColouredWindow(unsigned long rgb, const Options& options) : display_(XOpenDisplay(nullptr)) {
    if (!display_) return;
    window_ =
        XCreateSimpleWindow(display_, DefaultRootWindow(display_), options.x, options.y,
                            static_cast<unsigned>(options.width), static_cast<unsigned>(options.height), 0, 0, rgb);
    XSetWindowAttributes attributes{};
    attributes.override_redirect = options.overrideRedirect;
    XChangeWindowAttributes(display_, window_, CWOverrideRedirect, &attributes);
    // Placed where asked, also under a window manager.
    XSizeHints hints{};
    hints.flags = USPosition | USSize;
    hints.x = options.x;
    hints.y = options.y;
    hints.width = options.width;
    hints.height = options.height;
    XSetWMNormalHints(display_, window_, &hints);
    XSelectInput(display_, window_, StructureNotifyMask | ExposureMask);
    if (!options.mapped) {
      XSync(display_, False);
      return;
    }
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
  // Asks the window manager to minimise the window.
  void Minimise() {
    XIconifyWindow(display_, window_, DefaultScreen(display_));
    XSync(display_, False);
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
