// The call window's geometry and its list of remote users, as plain arithmetic: the video area, the
// small local picture, the grid cells, the large view's row, the toolbar, and which surface goes where
// (and into which parent) in each layout. No window-system types here.
#pragma once

#include <array>
#include <cstdint>
#include <list>
#include <vector>

#include "platform/win_types.h"

namespace layout {

using platform::Rect;

constexpr int kTitleBand = 24;
constexpr int kToolbarBand = 72;
constexpr int kChatPanelHeight = 150;
constexpr int kButtonSize = 48;

enum Mode { kSingle = 0, kGrid = 1, kLargeView = 2 };

// Surfaces: the four remote ones by position, then the local one.
enum Surface { kRemote0 = 0, kRemote1, kRemote2, kRemote3, kLocal, kSurfaceCount };
constexpr int kCallWindow = -1;  // a parent that is the call window rather than a surface

// The video area of a client area: without the two bands, or all of it in full screen.
Rect VideoArea(int clientWidth, int clientHeight, bool fullScreen);
// The small local picture in the top-right corner of the video area (other margins when maximised).
Rect SmallArea(const Rect& videoArea, bool maximised);
// The place of the chat panel: the bottom of the video area, in client coordinates.
Rect ChatPanelArea(const Rect& videoArea);
// Grid cell 0 to 3: top-left, top-right, bottom-left, bottom-right.
Rect GridCell(const Rect& videoArea, int cell);
// Slot k of the large view's row, in the large surface's client coordinates.
Rect LargeViewSlot(const Rect& videoArea, int slot);

// Toolbar buttons, left to right, with their places for a client area.
enum ToolbarButton { kCamera, kMicrophone, kSpeaker, kHangUp, kShare, kFullScreen, kChat, kMore, kButtonCount };
Rect ToolbarButtonRect(ToolbarButton button, int clientWidth, int clientHeight);

// One remote user of the call: arrival order is list order.
struct UserInfo {
  std::uint32_t uid;
  int surfaceIndex = 0;
  int width = 0;
  int height = 0;
  int bitrate = 0;
  int frameRate = 0;
};

class UserList {
 public:
  // Appends the user when the uid is new; true when added.
  bool Add(std::uint32_t uid, int width, int height);
  bool Remove(std::uint32_t uid);
  void Clear() { users_.clear(); }
  UserInfo* Find(std::uint32_t uid);
  int Count() const { return static_cast<int>(users_.size()); }
  // Position in the list (0 is the first), or -1.
  int PositionOf(std::uint32_t uid) const;
  std::list<UserInfo>& Users() { return users_; }
  const std::list<UserInfo>& Users() const { return users_; }

 private:
  std::list<UserInfo> users_;
};

// The layout that the number of users calls for.
Mode ModeForUsers(int users);

// Where one surface goes when a layout is shown.
struct Placement {
  Rect rect;   // in its parent's client coordinates
  int parent;  // kCallWindow or a Surface
  bool visible;
  bool largeMark;
};
using Plan = std::array<Placement, kSurfaceCount>;

// The whole arrangement of a layout. users is the number of listed users; remoteUids the user ids of
// the remote surfaces (0: none); largeSurface the large surface of the large view.
Plan PlanLayout(Mode mode, int users, const std::array<std::uint32_t, 4>& remoteUids, Surface largeSurface,
                const Rect& videoArea, const Rect& smallArea);

}  // namespace layout
