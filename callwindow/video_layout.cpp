/*
 * Turns the size of the client area, the list of remote users and the chosen mode into rectangles,
 * and moves no window itself. PlanLayout() starts with each surface hidden and lets one helper per
 * mode fill in the surfaces it shows. The caller then applies the resulting Plan, whose rectangles
 * derive from VideoArea() and SmallArea(). UserList keeps users in arrival order, which is the
 * order the call window uses to hand out remote surfaces.
 */
#include "video_layout.h"

#include <algorithm>

namespace layout {

Rect VideoArea(int clientWidth, int clientHeight, bool fullScreen) {
  if (fullScreen) return Rect{0, 0, clientWidth, clientHeight};
  // A client area of 800 x 600 gives {0, 24, 800, 528}: the last two numbers are edges, not a
  // size.
  return Rect{0, kTitleBand, clientWidth, clientHeight - kToolbarBand};
}

Rect SmallArea(const Rect& a, bool maximised) {
  // Both cases give a picture of 192 x 144; only the margins differ.
  if (maximised) return Rect{a.right - 212, a.top + 16, a.right - 20, a.top + 160};
  return Rect{a.right - 206, a.top + 10, a.right - 14, a.top + 154};
}

Rect ChatPanelArea(const Rect& a) { return Rect{a.left, a.bottom - kChatPanelHeight, a.right, a.bottom}; }

Rect GridCell(const Rect& a, int cell) {
  int w = a.Width() / 2, h = a.Height() / 2;
  // x starts from 0 rather than a.left, which relies on VideoArea() starting at the left client
  // edge.
  int x = cell % 2 ? w : 0;
  int y = a.top + (cell / 2 ? h : 0);
  return Rect{x, y, x + w, y + h};
}

Rect LargeViewSlot(const Rect& a, int slot) {
  // Four pictures of 192 with gaps of 12 take 804 pixels, so the row starts 402 left of the
  // middle. At a width of 1000 the slots begin at 98, 302, 506 and 710.
  int x = a.Width() / 2 - 402 + slot * 204, y = a.top + 16;
  return Rect{x, y, x + 192, y + 144};
}

Rect ToolbarButtonRect(ToolbarButton button, int cx, int cy) {
  // 96 pixels apart with the hang-up button centred; the chat and More buttons continue the row to
  // the right. The full-screen picture is 24 x 24, drawn at the button's top-left, so that button
  // sits 12 pixels lower to share the others' centre line.
  static constexpr int kOffsets[kButtonCount] = {-312, -216, -120, -24, 72, 168, 264, 360};
  int x = cx / 2 + kOffsets[button];
  // With cy 600 the full-screen button starts at 552 and the others at 540, so both pictures
  // centre on 564.
  int y = cy - (button == kFullScreen ? 48 : 60);
  return Rect{x, y, x + kButtonSize, y + kButtonSize};
}

bool UserList::Add(std::uint32_t uid, int width, int height) {
  if (Find(uid)) return false;
  // The surface index stays 0 until surfaces are assigned.
  users_.push_back(UserInfo{uid, 0, width, height, 0, 0});
  return true;
}

bool UserList::Remove(std::uint32_t uid) {
  auto it = std::find_if(users_.begin(), users_.end(), [&](const UserInfo& u) { return u.uid == uid; });
  if (it == users_.end()) return false;
  users_.erase(it);
  return true;
}

UserInfo* UserList::Find(std::uint32_t uid) {
  auto it = std::find_if(users_.begin(), users_.end(), [&](const UserInfo& u) { return u.uid == uid; });
  // The pointer refers to the list's own element and stays valid until that user is removed or the
  // list is cleared.
  return it == users_.end() ? nullptr : &*it;
}

int UserList::PositionOf(std::uint32_t uid) const {
  int position = 0;
  for (const UserInfo& user : users_) {
    if (user.uid == uid) return position;
    ++position;
  }
  return -1;
}

// Three remote users and the local picture just fill the four grid cells; a fourth user needs the
// large view.
Mode ModeForUsers(int users) { return users <= 1 ? kSingle : users <= 3 ? kGrid : kLargeView; }

namespace {

// The empty rectangle matters too: when a layout is only rearranged, surfaces of zero width are
// not moved.
constexpr Placement kHidden{Rect{}, kCallWindow, false, false};

Plan SinglePlan(int users, const Rect& videoArea, const Rect& smallArea, Plan plan) {
  if (users == 0) {
    plan[kLocal] = Placement{videoArea, kCallWindow, true, true};
  } else {
    // The local picture is a child of the filling surface, at the small area's numbers.
    plan[kRemote0] = Placement{videoArea, kCallWindow, true, true};
    // This rectangle is relative to kRemote0, so the parent and the numbers must change together.
    plan[kLocal] = Placement{smallArea, kRemote0, true, false};
  }
  return plan;
}

Plan GridPlan(int users, const Rect& videoArea, Plan plan) {
  // With two users remote surfaces 0, 1 and 3 are shown and the local picture takes cell 2. With
  // three users surface 3 is hidden and the local picture takes its cell.
  for (int i = 0; i < 4; ++i) plan[i] = Placement{GridCell(videoArea, i), kCallWindow, i != users, false};
  plan[kLocal] = Placement{GridCell(videoArea, users == 2 ? 2 : 3), kCallWindow, true, false};
  return plan;
}

Plan LargeViewPlan(const std::array<std::uint32_t, 4>& remoteUids, Surface large, const Rect& videoArea, Plan plan) {
  plan[kLocal] = Placement{plan[kLocal].rect, kCallWindow, true, false};
  plan[large] = Placement{videoArea, kCallWindow, true, true};
  int slot = 0;
  // A slot is used up only by a surface that is placed, so unassigned ones leave no gap. With four
  // users and surface 1 large, the row is remote 0, local, remote 2, remote 3. When the local
  // surface is large, no index matches and the row holds remote pictures only.
  for (int i = 0; i < 4; ++i) {
    // The local picture takes the large remote surface's place in the row.
    if (i == large)
      plan[kLocal] = Placement{LargeViewSlot(videoArea, slot++), large, true, false};
    else if (remoteUids[i] != 0)
      plan[i] = Placement{LargeViewSlot(videoArea, slot++), large, true, false};
  }
  return plan;
}

}  // namespace

Plan PlanLayout(Mode mode, int users, const std::array<std::uint32_t, 4>& remoteUids, Surface largeSurface,
                const Rect& videoArea, const Rect& smallArea) {
  Plan plan;
  // The helpers set only the surfaces they show, so the rest must be hidden beforehand.
  plan.fill(kHidden);
  switch (mode) {
    case kSingle: return SinglePlan(users, videoArea, smallArea, plan);
    case kGrid: return GridPlan(users, videoArea, plan);
    case kLargeView: return LargeViewPlan(remoteUids, largeSurface, videoArea, plan);
  }
  return plan;
}

}  // namespace layout
