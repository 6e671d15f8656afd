// CVideoDlg: the call window. It runs modally for the whole call: it initialises the engine, shows the
// local preview, joins the channel, keeps the first four remote users in its surfaces with automatic
// layouts, answers its toolbar and further commands, and ends the call on hang-up.
//
// Its work is spread over four files: video_dlg.cpp (lifecycle, title band, keys, dragging),
// video_dlg_layout.cpp (surfaces and layouts), video_dlg_events.cpp (engine events) and
// commands.cpp (commands).
#pragma once

#include <QElapsedTimer>
#include <QIcon>
#include <QString>
#include <array>
#include <map>
#include <vector>

#include "callwindow/call_observer.h"
#include "callwindow/muted_speech.h"
#include "callwindow/remote_marks.h"
#include "callwindow/video_layout.h"
#include "controls/button.h"
#include "controls/notice_wnd.h"
#include "controls/video_wnd.h"
#include "dialogs/chat_dlg.h"
#include "dialogs/device_dlg.h"
#include "dialogs/screen_capture_dlg.h"
#include "platform/dialog.h"

class CVideoDlg : public platform::Dialog {
 public:
  static constexpr int kWidth = 960;
  static constexpr int kHeight = 720;
  static constexpr platform::COLORREF kBackground = platform::RGB(38, 38, 38);
  static constexpr platform::COLORREF kTitleBand = platform::RGB(0, 160, 239);

  CVideoDlg();

  void SetLaunchTitle(QString text) { title_ = std::move(text); }
  void SetLaunchChannel(QString text) { channel_ = std::move(text); }
  void SetLaunchUid(QString text) { uid_ = std::move(text); }
  void SetLaunchAppId(QString text) { appId_ = std::move(text); }
  QString GetLaunchTitle() const { return title_; }
  QString GetLaunchChannel() const { return channel_; }
  QString GetLaunchUid() const { return uid_; }
  QString GetLaunchAppId() const { return appId_; }

  bool OnInitDialog() override;
  bool PreTranslateMessage(const platform::Msg& msg) override;
  // The call's keys (shortcuts.cpp): true when the key was one.
  bool OnShortcut(const platform::Msg& msg);
  // Closing the window (the window manager's close request) ends the call like the hang-up button.
  void OnClose() override;
  bool OnCommand(platform::UINT id) override;
  bool RunCommand(platform::UINT id);
  int OnNcHitTest(QPoint point) override;
  platform::LRESULT WindowProc(platform::UINT message, platform::WPARAM wParam, platform::LPARAM lParam) override;

  // Layouts (video_dlg_layout.cpp).
  void ShowSingleLayout();
  void ShowGridLayout();
  void ShowLargeViewLayout();
  void AssignSurfaces();
  // The remote users' marks on the surfaces that show them.
  void ShowMarks();
  // What a screen reader learns of the toolbar and the surfaces (accessible_states.cpp).
  void UpdateAccessibility();
  void ShowToolbar();
  // The wheel over a remote surface: its user's playback volume, 10 % a notch from 0 to 200 %.
  void OnSurfaceWheel(CQVVideoWnd* surface, int notches);
  void LayoutToolbar(int cx, int cy);

  // What is muted from the join on (the host's start state); before the window is run.
  void SetStartMuted(bool microphone, bool camera) {
    startMicrophoneMuted_ = microphone;
    startCameraMuted_ = camera;
  }
  // The host's view of the call (the session bus): told of every change; nullptr: none.
  void SetObserver(CallObserver* observer) { observer_ = observer; }
  enum class CallState { Joining, Joined, Reconnecting, Ended };
  CallState GetCallState() const { return callState_; }
  // The remote users in the call (joined and not left), in the order they came.
  const std::vector<unsigned int>& PresentUsers() const { return present_; }
  // Sends a chat text as the chat box does; false when the engine refused it.
  bool SendChatText(const QString& text);
  // The host's name for a remote user, on their surface and in the chat lines; empty: the uid again.
  void SetUserName(unsigned int uid, const QString& name);
  QString UserName(unsigned int uid) const;

  // What a look from outside (tests, tools) may read.
  layout::Mode LayoutMode() const { return mode_; }
  const layout::UserList& Users() const { return users_; }
  bool IsFullScreen() const { return fullScreen_; }
  bool IsFilterOn() const { return filter_; }
  bool IsStatsOn() const { return stats_; }
  platform::Rect GetVideoArea() const { return videoArea_; }
  platform::Rect GetSmallArea() const { return smallArea_; }
  CQVVideoWnd& LocalSurface() { return surfaces_[layout::kLocal]; }
  CQVVideoWnd& RemoteSurface(int i) { return surfaces_[static_cast<std::size_t>(i)]; }
  CQVButton& ToolbarButton(layout::ToolbarButton button) { return buttons_[button]; }
  CChatDlg& ChatPanel() { return chat_; }
  CDeviceDlg& DeviceDialog() { return device_; }
  CQVScreenCaptureDlg& WindowPicker() { return picker_; }
  const CQVNoticeWnd& Notice() const { return notice_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  // video_dlg.cpp
  void DrawTitleBar(class QPainter& painter);
  void CenterWindow();
  void EndCall();
  // video_dlg_layout.cpp
  void CreateSurfaces();
  void OnSize(int cx, int cy);
  void ApplyPlan(layout::Mode mode, bool arrangeOnly);
  void ArrangeCurrentLayout();
  void ShowCurrentLayout();
  void OnSurfaceClick(platform::UINT message, platform::WPARAM surface);
  layout::Surface SurfaceIndex(const CQVVideoWnd* surface) const;
  // video_dlg_events.cpp
  bool OnEngineEvent(platform::UINT message, platform::WPARAM wParam);
  // commands.cpp
  void CreateButtons();
  void StyleButtons();
  void ToggleMicrophone();
  void ToggleCamera();
  void ToggleSpeaker();
  void ToggleFullScreen();
  void ToggleShare();
  void ShareDesktop();
  void ShareWindow(platform::HWND window);
  void TellShareRefused(platform::HWND window);
  void ToggleChatPanel();
  // Follows the window while the panel shows.
  void PlaceChatPanel();
  void MoveChatPanel();
  void OpenWindowPicker();
  void ShowDeviceDialog();
  void MaximiseOrRestore();
  void ToggleStats();
  void ToggleFilter();
  void ShowMoreMenu();
  // The More menu's "Receive no video": every remote user's video paused at the server, and back.
  void ToggleReceivedVideo();
  void RepaintLocalSurface();
  void SetCallState(CallState state);

  std::array<CQVButton, layout::kButtonCount> buttons_;
  std::array<CQVVideoWnd, layout::kSurfaceCount> surfaces_;
  layout::Mode mode_ = layout::kSingle;
  int largeSurface_ = -1;  // a layout::Surface once the large view has been shown
  platform::Rect videoArea_;
  platform::Rect smallArea_;
  bool maximised_ = false;
  std::array<QIcon, 3> menuImages_;
  QString channel_;
  QString title_;
  QString uid_;
  QString appId_;
  layout::UserList users_;
  RemoteMarks marks_;
  MutedSpeech mutedSpeech_;
  QElapsedTimer levelsClock_;  // the speakers' levels' times
  bool talkingWhileHeld_ = false;
  CallObserver* observer_ = nullptr;
  bool startMicrophoneMuted_ = false;
  bool startCameraMuted_ = false;
  CallState callState_ = CallState::Joining;
  std::vector<unsigned int> present_;
  std::map<unsigned int, QString> names_;
  QString endReason_ = QStringLiteral("hang-up");  // what Ended tells the host: hang-up, closed or signal  // Space
                                                   // unmuted the microphone, and mutes it again when released
  CDeviceDlg device_;
  CChatDlg chat_;
  CQVScreenCaptureDlg picker_;
  CQVNoticeWnd notice_;
  bool fullScreen_ = false;
  bool filter_ = false;
  bool stats_ = false;
};
