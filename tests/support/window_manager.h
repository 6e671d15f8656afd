// openbox, a window manager as every desktop has one, on the test's X display.
#pragma once

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/pump.h"

// X11 after everything else: it defines names (Status, None) that other headers use.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace testing_support {

// openbox on the test's display, for as long as the object lives.
class WindowManager {
 public:
  bool Start() {
    pid_ = fork();
    if (pid_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
      _exit(127);
    }
    // Up once it has announced itself on the root window and manages a window mapped now.
    return testing_support::pumpUntil([] { return Announced(); }, 20000) && ManagesANewWindow();
  }
  ~WindowManager() {
    if (probeDisplay_) XCloseDisplay(probeDisplay_);
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }

 private:
  // Keeps its connection open to the end: a new connection could get the same window ids, which the
  // manager may still take for the probe's.
  bool ManagesANewWindow() {
    probeDisplay_ = XOpenDisplay(nullptr);
    if (!probeDisplay_) return false;
    ::Window probe = XCreateSimpleWindow(probeDisplay_, DefaultRootWindow(probeDisplay_), 0, 0, 10, 10, 0, 0, 0);
    XSelectInput(probeDisplay_, probe, StructureNotifyMask);
    // A map request made while it is still starting can go unanswered: ask again every second.
    bool framed = false;
    for (int attempt = 0; attempt < 20 && !framed; ++attempt) {
      XUnmapWindow(probeDisplay_, probe);
      XMapWindow(probeDisplay_, probe);
      XSync(probeDisplay_, False);
      framed = testing_support::pumpUntil(
          [&] {
            XEvent event;
            return XCheckTypedWindowEvent(probeDisplay_, probe, ReparentNotify, &event) == True;
          },
          1000);
    }
    XDestroyWindow(probeDisplay_, probe);
    XSync(probeDisplay_, False);
    return framed;
  }

  static bool Announced() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type;
    int format;
    unsigned long count = 0, after;
    unsigned char* data = nullptr;
    XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type, &format, &count,
                       &after, &data);
    if (data) XFree(data);
    XCloseDisplay(display);
    return count == 1;
  }

  pid_t pid_ = -1;
  Display* probeDisplay_ = nullptr;
};

}  // namespace testing_support
