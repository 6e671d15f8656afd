// Screen and window capture on X11: a video source that captures the whole screen (the root window)
// or one window, and the checks that keep a capture from taking the process down.
#pragma once

#include <gst/gst.h>

#include <string>

namespace quelvo::live {

// A source for window (the root window: the whole screen); nullptr, with why, when there is no X
// display or the window cannot be captured (gone, unmapped, partly off screen).
GstElement* CreateScreenSource(unsigned long window, std::string& why);
// Whether window can still be captured.
bool CanCapture(unsigned long window, std::string& why);

}  // namespace quelvo::live
