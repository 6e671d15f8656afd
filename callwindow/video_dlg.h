// CVideoDlg: the call window. It runs modally for the whole call: it initialises the engine, shows the
// local preview, joins the channel, and ends the call on hang-up.
#pragma once

#include <QString>

#include "platform/dialog.h"
#include "platform/window.h"

class CVideoDlg : public platform::Dialog {
 public:
  static constexpr int kWidth = 960;
  static constexpr int kHeight = 720;
  static constexpr int kTitleBandHeight = 24;
  static constexpr int kToolbarBandHeight = 72;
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
  bool OnCommand(platform::UINT id) override;
  int OnNcHitTest(QPoint point) override;

  bool IsFullScreen() const { return fullScreen_; }
  platform::Rect GetVideoArea() const { return videoArea_; }
  const platform::Window& LocalSurface() const { return localSurface_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void OnSize(int cx, int cy);
  void DrawTitleBar(class QPainter& painter);
  void CenterWindow();
  void EndCall();

  platform::Window localSurface_;
  platform::Rect videoArea_;
  QString channel_;
  QString title_;
  QString uid_;
  QString appId_;
  bool fullScreen_ = false;
};
