// The desktop window: what "share the whole screen" names.
#pragma once

#include "win_types.h"

namespace platform {

// The X11 root window; without an X server (the offscreen platform) a stand-in, kScreenStandIn.
HWND GetDesktopWindow();
constexpr HWND kScreenStandIn = 1;

}  // namespace platform
