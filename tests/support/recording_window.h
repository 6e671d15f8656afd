// A window for tests that notes every message it handles and lets the test look at it while the
// message's record is still alive.
#pragma once

#include <functional>
#include <vector>

#include "platform/window.h"

namespace testing_support {

class RecordingWindow : public platform::Window {
 public:
  RecordingWindow() { Create(nullptr, platform::Rect{0, 0, 10, 10}, 0, false); }

  std::vector<platform::UINT> messages;
  std::function<void(platform::UINT, platform::WPARAM, platform::LPARAM)> inspect;

  platform::LRESULT WindowProc(platform::UINT message, platform::WPARAM wParam, platform::LPARAM lParam) override {
    messages.push_back(message);
    if (inspect) inspect(message, wParam, lParam);
    return 0;
  }
};

}  // namespace testing_support
