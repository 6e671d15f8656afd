// Messages between the program's own windows, sent synchronously (SendMessage).
#pragma once

#include "platform/win_types.h"

// From a video surface to its parent; wParam the surface (CQVVideoWnd*), lParam its user id.
constexpr platform::UINT QVMSG_VIDEO_TOGGLE_LARGE = platform::WM_USER + 300;  // right press, left double click
constexpr platform::UINT QVMSG_VIDEO_SELECT = platform::WM_USER + 301;        // left press
// From the window picker to the call window; wParam the chosen window, lParam 0.
constexpr platform::UINT QVMSG_WINDOW_PICKED = platform::WM_USER + 303;
