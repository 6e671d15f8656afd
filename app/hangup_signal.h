// SIGTERM, SIGINT and SIGHUP end the call as the hang-up command does, so that a host program (or a
// terminal) can stop the call window cleanly.
#pragma once

#include <functional>

#include "platform/win_types.h"

// Call first thing in main: from then on the signals are caught and remembered.
void CatchHangUpSignals();
// Call once the event loop can run: each signal (also one caught before) posts the end-call command
// to the window that target() names at that moment.
void DeliverHangUpSignals(std::function<platform::HWND()> target);
