// The commands the call window answers (WM_COMMAND with the id in the low word) and its control ids.
#pragma once

#include "platform/win_types.h"

namespace cmd {
constexpr platform::UINT HangUp = 106;
constexpr platform::UINT Microphone = 107;
constexpr platform::UINT FullScreen = 108;
constexpr platform::UINT Camera = 109;
constexpr platform::UINT ShareDesktopToggle = 118;
constexpr platform::UINT ChatPanel = 128;
constexpr platform::UINT MoreMenu = 129;
constexpr platform::UINT Speaker = 239;
constexpr platform::UINT Minimise = 1023;
constexpr platform::UINT MaximiseRestore = 1024;
constexpr platform::UINT EndCall = 1026;
constexpr platform::UINT ShareDesktop = 32773;
constexpr platform::UINT PickWindow = 32774;
constexpr platform::UINT VideoInfo = 32777;
constexpr platform::UINT DeviceSettings = 32778;
constexpr platform::UINT Filter = 32779;
constexpr platform::UINT ReceiveNoVideo = 32780;
}  // namespace cmd

namespace ctrl {
constexpr platform::UINT RemoteSurface0 = 113;  // 113 to 116: remote surfaces 0 to 3
constexpr platform::UINT LocalSurface = 117;
}  // namespace ctrl
