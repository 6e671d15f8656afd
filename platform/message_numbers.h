// Every window message number the program defines, in one table, so that no two collide. They are
// WM_USER based: messages between the program's own windows from WM_USER + 300, engine events at
// WM_USER + 0x200 + the event's code.
#pragma once

#include "platform/win_types.h"

// Sent by a video surface to its parent; wParam the surface (CQVVideoWnd*), lParam its user id.
constexpr platform::UINT QVMSG_VIDEO_TOGGLE_LARGE = platform::WM_USER + 300;  // right press, left double click
constexpr platform::UINT QVMSG_VIDEO_SELECT = platform::WM_USER + 301;        // left press
// Sent by a video surface to its top-level window when the wheel turns over it; wParam the surface,
// lParam the notches turned (positive away from the user).
constexpr platform::UINT QVMSG_VIDEO_WHEEL = platform::WM_USER + 302;
// Sent by the window picker to the call window; wParam the chosen window, lParam 0.
constexpr platform::UINT QVMSG_WINDOW_PICKED = platform::WM_USER + 303;
// Posted by a render window's frame sink to the window when a new frame is ready to paint.
constexpr platform::UINT QVMSG_VIDEO_FRAME_READY = platform::WM_USER + 310;

// Engine events, posted to the event target by the event relay; wParam the event's record
// (engine/engine_messages.h), lParam 0. WM_USER + 0x200 + the event's code.
constexpr platform::UINT QVMSG_ENGINE_EVENT_BASE = platform::WM_USER + 0x200;
constexpr platform::UINT QVMSG_JOIN_CHANNEL_SUCCESS = QVMSG_ENGINE_EVENT_BASE + 0x01;
constexpr platform::UINT QVMSG_REJOIN_CHANNEL_SUCCESS = QVMSG_ENGINE_EVENT_BASE + 0x02;
constexpr platform::UINT QVMSG_ERROR = QVMSG_ENGINE_EVENT_BASE + 0x03;
constexpr platform::UINT QVMSG_AUDIO_QUALITY = QVMSG_ENGINE_EVENT_BASE + 0x04;
constexpr platform::UINT QVMSG_AUDIO_VOLUME_INDICATION = QVMSG_ENGINE_EVENT_BASE + 0x08;
constexpr platform::UINT QVMSG_LEAVE_CHANNEL = QVMSG_ENGINE_EVENT_BASE + 0x09;
constexpr platform::UINT QVMSG_AUDIO_DEVICE_STATE_CHANGED = QVMSG_ENGINE_EVENT_BASE + 0x0C;
constexpr platform::UINT QVMSG_LASTMILE_QUALITY = QVMSG_ENGINE_EVENT_BASE + 0x0D;
constexpr platform::UINT QVMSG_FIRST_LOCAL_VIDEO_FRAME = QVMSG_ENGINE_EVENT_BASE + 0x0E;
constexpr platform::UINT QVMSG_FIRST_REMOTE_VIDEO_DECODED = QVMSG_ENGINE_EVENT_BASE + 0x0F;
constexpr platform::UINT QVMSG_FIRST_REMOTE_VIDEO_FRAME = QVMSG_ENGINE_EVENT_BASE + 0x10;
constexpr platform::UINT QVMSG_USER_JOINED = QVMSG_ENGINE_EVENT_BASE + 0x11;
constexpr platform::UINT QVMSG_USER_OFFLINE = QVMSG_ENGINE_EVENT_BASE + 0x12;
constexpr platform::UINT QVMSG_USER_MUTE_AUDIO = QVMSG_ENGINE_EVENT_BASE + 0x13;
constexpr platform::UINT QVMSG_USER_MUTE_VIDEO = QVMSG_ENGINE_EVENT_BASE + 0x14;
constexpr platform::UINT QVMSG_LOCAL_VIDEO_STATS = QVMSG_ENGINE_EVENT_BASE + 0x16;
constexpr platform::UINT QVMSG_REMOTE_VIDEO_STATS = QVMSG_ENGINE_EVENT_BASE + 0x17;
constexpr platform::UINT QVMSG_CAMERA_READY = QVMSG_ENGINE_EVENT_BASE + 0x18;
constexpr platform::UINT QVMSG_CONNECTION_LOST = QVMSG_ENGINE_EVENT_BASE + 0x19;
constexpr platform::UINT QVMSG_VIDEO_DEVICE_STATE_CHANGED = QVMSG_ENGINE_EVENT_BASE + 0x1B;
constexpr platform::UINT QVMSG_VIDEO_STOPPED = QVMSG_ENGINE_EVENT_BASE + 0x1C;
constexpr platform::UINT QVMSG_REFRESH_RECORDING_SERVICE_STATUS = QVMSG_ENGINE_EVENT_BASE + 0x1F;
constexpr platform::UINT QVMSG_API_CALL_EXECUTED = QVMSG_ENGINE_EVENT_BASE + 0x20;
constexpr platform::UINT QVMSG_STREAM_MESSAGE = QVMSG_ENGINE_EVENT_BASE + 0x21;
constexpr platform::UINT QVMSG_STREAM_MESSAGE_ERROR = QVMSG_ENGINE_EVENT_BASE + 0x22;
constexpr platform::UINT QVMSG_STREAM_MESSAGE_SETTLED = QVMSG_ENGINE_EVENT_BASE + 0x23;
