// The window-system vocabulary the program is written in: handles, message numbers, commands, colours.
// Plain types only; the Qt side lives in window.h.
#pragma once

#include <cstdint>

namespace platform {

using HWND = std::uintptr_t;  // 0: no window
using UINT = unsigned int;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using COLORREF = std::uint32_t;  // 0x00BBGGRR

constexpr COLORREF RGB(int r, int g, int b) {
  return static_cast<COLORREF>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr int GetRValue(COLORREF c) { return static_cast<int>(c & 0xFF); }
constexpr int GetGValue(COLORREF c) { return static_cast<int>((c >> 8) & 0xFF); }
constexpr int GetBValue(COLORREF c) { return static_cast<int>((c >> 16) & 0xFF); }

constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_HSCROLL = 0x0114;
constexpr UINT WM_USER = 0x0400;

constexpr WPARAM MAKEWPARAM(UINT low, UINT high) { return (low & 0xFFFF) | (static_cast<WPARAM>(high & 0xFFFF) << 16); }
constexpr UINT LOWORD(WPARAM w) { return static_cast<UINT>(w & 0xFFFF); }
constexpr UINT HIWORD(WPARAM w) { return static_cast<UINT>((w >> 16) & 0xFFFF); }

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;

constexpr int VK_RETURN = 0x0D;
constexpr int VK_ESCAPE = 0x1B;
constexpr int VK_SPACE = 0x20;
// A key message's lParam: set when the key was already down (a press or release the key's repeat
// made), and when Ctrl, Alt or the logo key was held with it.
constexpr LPARAM KEY_REPEATED = LPARAM{1} << 30;
constexpr LPARAM KEY_WITH_MODIFIER = LPARAM{1} << 29;

// Hit-test answers: which part of a window a point is in.
enum HitTest {
  HTCLIENT = 1,
  HTCAPTION = 2,
  HTLEFT = 10,
  HTRIGHT,
  HTTOP,
  HTTOPLEFT,
  HTTOPRIGHT,
  HTBOTTOM,
  HTBOTTOMLEFT,
  HTBOTTOMRIGHT
};

struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool operator==(const Rect&) const = default;
};

// One message as the key filter sees it before it is dispatched.
struct Msg {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

}  // namespace platform
