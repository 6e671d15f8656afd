// The top-level windows of every program on the X display, as the user sees them: which there are,
// where they lie, and whether one can be shared. Handles here are X window ids.
//
// Its own connection to the display, so that a window vanishing between two calls costs an error
// reply, never the process.
#pragma once

#include <QImage>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "win_types.h"

struct xcb_connection_t;

namespace platform {

class X11Windows {
 public:
  X11Windows();  // connects to the display DISPLAY names; without one it lists nothing
  ~X11Windows();
  X11Windows(const X11Windows&) = delete;
  X11Windows& operator=(const X11Windows&) = delete;

  bool HasDisplay() const { return connection_ != nullptr; }
  // Waits until the X server has carried out every request made so far, by anyone connected
  // before: windows just hidden are gone from the screen.
  void Sync();
  // The client windows a user can see, topmost first. Never listed: unmapped or minimised windows,
  // override-redirect ones (menus, tooltips), input-only ones and windows of zero size.
  std::vector<HWND> List();
  // Each window's rectangle in screen coordinates, nothing for one that is gone.
  std::vector<std::optional<Rect>> WindowRects(const std::vector<HWND>& windows);
  // Why the window cannot be shared; empty when it can.
  QString WhyNotShareable(HWND window);

 private:
  bool WindowManagerRuns();
  std::vector<HWND> StackedClients();
  HWND ClientOf(HWND frame);
  bool IsMinimised(HWND window);

  // The properties read, named once per connection (each name costs the server a round trip).
  struct Atoms {
    std::uint32_t wmState = 0, netWmState = 0, netWmStateHidden = 0, clientListStacking = 0, supportingWmCheck = 0;
  };

  xcb_connection_t* connection_ = nullptr;
  Atoms atoms_;
  HWND root_ = 0;
  int screenWidth_ = 0;
  int screenHeight_ = 0;
};

// The primary screen as it shows now; an empty image where it cannot be read.
QImage GrabScreen();

}  // namespace platform
