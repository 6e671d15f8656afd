#include "live/devices/screen_source.h"

#include <mutex>

// X11 after GStreamer: Xlib defines names (Status, None) that other headers use.
#include <X11/Xlib.h>

namespace quelvo::live {
namespace {

std::mutex displayMutex;
int lastError = 0;

// Xlib's default handler ends the process on any error, and a window can vanish between two calls.
int RememberError(Display*, XErrorEvent* event) {
  lastError = event->error_code;
  return 0;
}

Display* SharedDisplay() {
  static Display* display = [] {
    XInitThreads();
    XSetErrorHandler(RememberError);
    return XOpenDisplay(nullptr);
  }();
  return display;
}

}  // namespace

bool CanCapture(unsigned long window, std::string& why) {
  std::lock_guard lock(displayMutex);
  Display* display = SharedDisplay();
  if (!display) {
    why = "there is no X display to capture";
    return false;
  }
  if (window == DefaultRootWindow(display)) return true;
  lastError = 0;
  XWindowAttributes attributes{};
  Status found = XGetWindowAttributes(display, window, &attributes);
  XSync(display, False);
  if (!found || lastError) {
    why = "the window to share does not exist";
    return false;
  }
  if (attributes.map_state != IsViewable) {
    why = "the window to share is not shown";
    return false;
  }
  // A window partly off the screen cannot be read as a whole.
  int x = 0, y = 0;
  Window child;
  XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
  Screen* screen = DefaultScreenOfDisplay(display);
  if (x < 0 || y < 0 || x + attributes.width > WidthOfScreen(screen) ||
      y + attributes.height > HeightOfScreen(screen)) {
    why = "the window to share is partly off the screen";
    return false;
  }
  return true;
}

GstElement* CreateScreenSource(unsigned long window, std::string& why) {
  if (!CanCapture(window, why)) return nullptr;
  GstElement* source = gst_element_factory_make("ximagesrc", nullptr);
  if (!source) {
    why = "screen capture is not installed (ximagesrc)";
    return nullptr;
  }
  g_object_set(source, "use-damage", FALSE, "show-pointer", TRUE, nullptr);
  std::lock_guard lock(displayMutex);
  if (window != DefaultRootWindow(SharedDisplay())) g_object_set(source, "xid", static_cast<guint64>(window), nullptr);
  return source;
}

}  // namespace quelvo::live
