// The call window's surfaces and layouts: the video area, the user list bound to the remote surfaces,
// and the single, grid and large-view layouts.
#include <QWindow>

#include "callwindow/command_ids.h"
#include "callwindow/video_dlg.h"
#include "engine/engine_facade.h"
#include "lang/lang.h"
#include "platform/resource_ids.h"

using namespace platform;

void CVideoDlg::CreateSurfaces() {
  // Remote surfaces 0 to 3, then the local one; their places come with the first size and assignment.
  for (int i = 0; i < layout::kSurfaceCount; ++i) {
    CQVVideoWnd& surface = surfaces_[static_cast<std::size_t>(i)];
    UINT id = i == layout::kLocal ? ctrl::LocalSurface : ctrl::RemoteSurface0 + static_cast<UINT>(i);
    surface.SetThinBorder(true);
    surface.Create(this, Rect{0, 0, 1, 1}, id, true);
    surface.SetPlaceholderImage(res::IDB_PERSON, 96, 96, RGB(68, 68, 68));
    surface.SetBackgroundColor(RGB(88, 88, 88));
  }
  LocalSurface().SetUserId(0);
}

void CVideoDlg::OnSize(int cx, int cy) {
  // In full screen the video area stays the whole client area: the window system reports the size of
  // a maximised window after the full-screen switch has already laid it out.
  videoArea_ = layout::VideoArea(cx, cy, fullScreen_);
  smallArea_ = layout::SmallArea(videoArea_, maximised_);
  if (!LocalSurface().GetSafeHwnd() || !RemoteSurface(0).GetSafeHwnd()) return;
  ArrangeCurrentLayout();
  LayoutToolbar(cx, cy);
  PlaceChatPanel();
  // One that stays is centred on the video area as it is now (the call may have been refused before
  // the window was laid out, or full screen changed the area since).
  if (notice_.Lasting()) notice_.ShowNotice(notice_.Text(), videoArea_, true);
  Invalidate();
}

layout::Surface CVideoDlg::SurfaceIndex(const CQVVideoWnd* surface) const {
  for (int i = 0; i < layout::kSurfaceCount; ++i)
    if (&surfaces_[static_cast<std::size_t>(i)] == surface) return static_cast<layout::Surface>(i);
  return layout::kSurfaceCount;
}

void CVideoDlg::ApplyPlan(layout::Mode mode, bool arrangeOnly) {
  std::array<std::uint32_t, 4> uids{};
  for (int i = 0; i < 4; ++i) uids[static_cast<std::size_t>(i)] = RemoteSurface(i).GetUserId();
  auto large = static_cast<layout::Surface>(largeSurface_ < 0 ? layout::kRemote0 : largeSurface_);
  layout::Plan plan = layout::PlanLayout(mode, users_.Count(), uids, large, videoArea_, smallArea_);
  // Hidden surfaces first, so that no surface is shown inside one that is about to be hidden.
  for (int pass = 0; pass < 2; ++pass) {
    for (int i = 0; i < layout::kSurfaceCount; ++i) {
      const layout::Placement& place = plan[static_cast<std::size_t>(i)];
      CQVVideoWnd& surface = surfaces_[static_cast<std::size_t>(i)];
      if (arrangeOnly) {
        if (pass == 0 && place.rect.Width() > 0) surface.MoveWindow(place.rect, mode == layout::kLargeView);
        continue;
      }
      if (place.visible != (pass == 1)) continue;
      surface.SetLargeMode(place.largeMark);
      if (!place.visible) {
        surface.ShowWindow(false);
        continue;
      }
      surface.SetParent(place.parent == layout::kCallWindow ? static_cast<Window*>(this)
                                                            : &surfaces_[static_cast<std::size_t>(place.parent)]);
      surface.MoveWindow(place.rect, mode == layout::kLargeView);
      surface.ShowWindow(true);
      surface.raise();
    }
  }
  if (arrangeOnly) return;
  // The surfaces were raised: a notice stays above them.
  if (notice_.isVisible()) notice_.raise();
  mode_ = mode;
  ShowToolbar();
}

void CVideoDlg::ShowSingleLayout() { ApplyPlan(layout::kSingle, false); }
void CVideoDlg::ShowGridLayout() { ApplyPlan(layout::kGrid, false); }

void CVideoDlg::ShowLargeViewLayout() {
  if (largeSurface_ < 0) largeSurface_ = layout::kRemote0;
  ApplyPlan(layout::kLargeView, false);
}

void CVideoDlg::ArrangeCurrentLayout() { ApplyPlan(mode_, true); }

void CVideoDlg::ShowCurrentLayout() {
  switch (mode_) {
    case layout::kSingle: ShowSingleLayout(); break;
    case layout::kGrid: ShowGridLayout(); break;
    case layout::kLargeView: ShowLargeViewLayout(); break;
  }
}

void CVideoDlg::AssignSurfaces() {
  if (!RemoteSurface(0).GetSafeHwnd() || !LocalSurface().GetSafeHwnd()) return;
  quelvo::rtc::IRtcEngine* engine = CQVEngineObject::GetEngine();
  auto user = users_.Users().begin();
  for (int i = 0; i < 4; ++i) {
    CQVVideoWnd& surface = RemoteSurface(i);
    if (user == users_.Users().end()) {
      surface.SetUserId(0);
      continue;
    }
    user->surfaceIndex = i;
    if (engine)
      engine->setupRemoteVideo(
          quelvo::rtc::VideoCanvas{surface.GetSafeHwnd(), quelvo::rtc::RENDER_MODE_FIT, user->uid, nullptr});
    surface.SetUserId(user->uid);
    surface.SetVideoSize(user->width, user->height);
    surface.SetFrameRate(user->frameRate);
    surface.SetBitrate(user->bitrate);
    ++user;
  }
  ShowMarks();
  if (mode_ == layout::kLargeView)
    ShowLargeViewLayout();
  else
    ApplyPlan(layout::ModeForUsers(users_.Count()), false);
}

void CVideoDlg::OnSurfaceWheel(CQVVideoWnd* surface, int notches) {
  layout::Surface index = SurfaceIndex(surface);
  unsigned int uid = surface->GetUserId();
  if (index == layout::kSurfaceCount || index == layout::kLocal || uid == 0) return;
  CQVEngineObject* engineObject = CQVEngineObject::GetEngineObject();
  int percent = std::clamp(engineObject->UserVolume(uid) + 10 * notches, 0, 200);
  if (percent != engineObject->UserVolume(uid) && !engineObject->SetUserVolume(uid, percent)) return;
  surface->ShowVolume(QString::fromUtf16(GetLangString("IDS_VIDEO_USERVOLUME")).arg(engineObject->UserVolume(uid)));
}

void CVideoDlg::SetUserName(unsigned int uid, const QString& name) {
  if (name.isEmpty())
    names_.erase(uid);
  else
    names_[uid] = name;
  chat_.SetUserName(uid, name);
  ShowMarks();
}

QString CVideoDlg::UserName(unsigned int uid) const {
  auto it = names_.find(uid);
  return it == names_.end() ? QString() : it->second;
}

void CVideoDlg::ShowMarks() {
  QString stalled = QString::fromUtf16(GetLangString("IDS_VIDEO_RECONNECTING"));
  for (int i = 0; i < 4; ++i) {
    unsigned int uid = RemoteSurface(i).GetUserId();
    RemoteSurface(i).SetMarks(marks_.For(uid, stalled, UserName(uid)));
  }
  UpdateAccessibility();
}

void CVideoDlg::ShowToolbar() {
  bool show = !fullScreen_;
  CQVEngineObject* engineObject = CQVEngineObject::GetEngineObject();
  // The microphone strip always tells whether the microphone is muted.
  buttons_[layout::kMicrophone].SetImageStrip(
      engineObject->IsLocalAudioMuted() ? res::IDB_MICROPHONE_OFF : res::IDB_MICROPHONE, RGB(38, 38, 38));
  buttons_[layout::kHangUp].SetImageStrip(res::IDB_HANGUP, RGB(38, 38, 38));
  for (CQVButton& button : buttons_) button.ShowWindow(show);
  LayoutToolbar(width(), height());
}

void CVideoDlg::LayoutToolbar(int cx, int cy) {
  for (int b = 0; b < layout::kButtonCount; ++b) {
    CQVButton& button = buttons_[static_cast<std::size_t>(b)];
    if (button.GetSafeHwnd())
      button.MoveWindow(layout::ToolbarButtonRect(static_cast<layout::ToolbarButton>(b), cx, cy), true);
  }
}

void CVideoDlg::OnSurfaceClick(UINT message, WPARAM wParam) {
  layout::Surface clicked = SurfaceIndex(reinterpret_cast<const CQVVideoWnd*>(wParam));
  if (clicked == layout::kSurfaceCount) return;
  int users = users_.Count();
  if (message == QVMSG_VIDEO_TOGGLE_LARGE) {
    if (mode_ != layout::kLargeView) {
      largeSurface_ = clicked;
      ShowLargeViewLayout();
    } else if (users <= 3) {
      users <= 1 ? ShowSingleLayout() : ShowGridLayout();
    }
  } else if (mode_ == layout::kLargeView && clicked != largeSurface_) {
    // The clicked surface becomes the large one, seen at the next switch.
    ShowLargeViewLayout();
    largeSurface_ = clicked;
  }
}
