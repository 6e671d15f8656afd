// What a screen reader learns of the call window (over AT-SPI): each toolbar button's name, from the
// language modules, and whether a toggle is on; each surface's name and what its marks say.
#include "callwindow/video_dlg.h"
#include "engine/engine_facade.h"
#include "lang/lang.h"

namespace {

QString Text(const char* key) { return QString::fromUtf16(GetLangString(key)); }

// Set only when it changed: each setting is an event a screen reader may read out, and this runs at
// every mark's change, the speakers' levels included (five times a second).
void SetName(QWidget& widget, const QString& name) {
  if (widget.accessibleName() != name) widget.setAccessibleName(name);
}

void SetDescription(QWidget& widget, const QString& description) {
  if (widget.accessibleDescription() != description) widget.setAccessibleDescription(description);
}

}  // namespace

void CVideoDlg::UpdateAccessibility() {
  CQVEngineObject* engineObject = CQVEngineObject::GetEngineObject();
  struct Toggle {
    layout::ToolbarButton button;
    const char* key;
    bool on;
  };
  const Toggle toggles[] = {
      {layout::kCamera, "IDS_A11Y_CAMERA", engineObject->IsLocalVideoMuted()},
      {layout::kMicrophone, "IDS_A11Y_MICROPHONE", engineObject->IsLocalAudioMuted()},
      {layout::kSpeaker, "IDS_A11Y_SPEAKER", engineObject->IsAllRemoteAudioMuted()},
      {layout::kShare, "IDS_A11Y_SHARE", engineObject->IsScreenCaptureEnabled()},
      {layout::kFullScreen, "IDS_A11Y_FULLSCREEN", fullScreen_},
      {layout::kChat, "IDS_A11Y_CHAT", chat_.IsWindowVisible()},
  };
  for (const Toggle& toggle : toggles) {
    SetName(buttons_[toggle.button], Text(toggle.key));
    buttons_[toggle.button].SetToggle(toggle.on);
  }
  SetName(buttons_[layout::kHangUp], Text("IDS_A11Y_HANGUP"));
  SetName(buttons_[layout::kMore], Text("IDS_A11Y_MORE"));

  SetName(LocalSurface(), Text("IDS_A11Y_OWNVIDEO"));
  for (int i = 0; i < 4; ++i) {
    CQVVideoWnd& surface = RemoteSurface(i);
    unsigned int uid = surface.GetUserId();
    QString who = UserName(uid).isEmpty() ? QString::number(uid) : UserName(uid);
    SetName(surface, uid ? Text("IDS_A11Y_USERVIDEO").arg(who) : QString());
    QStringList said;
    const SurfaceMarks& marks = surface.Marks();
    if (marks.microphoneMuted) said << Text("IDS_A11Y_MUTED");
    if (marks.speaking) said << Text("IDS_A11Y_SPEAKING");
    if (!marks.insteadOfPicture.isEmpty() && marks.insteadOfPicture != who) said << marks.insteadOfPicture;
    SetDescription(surface, said.join(u", "));
  }
}
