// CQVVideoWnd: the video surface of one participant. It shows the engine's frames, or a flat colour
// with a centred placeholder picture; carries the statistics strip; shows what its user's state is
// (marks); and tells its parent about clicks.
#pragma once

#include <QString>
#include <QTimer>

#include "controls/info_wnd.h"
#include "controls/render_window.h"
#include "platform/message_numbers.h"
#include "platform/picture.h"

// What a remote user's surface tells beside the picture. With none of them the surface draws exactly
// as without marks.
struct SurfaceMarks {
  bool microphoneMuted = false;  // a microphone-off mark in the top-left corner
  bool speaking = false;         // a thin outline in the title band's colour
  // Shown instead of the picture, under the placeholder: who it is while the camera is off, or that
  // the user's media stalled; empty: the picture.
  QString insteadOfPicture;
  QString name;  // who it is, in the bottom-left corner (the host's name for the user); empty: none
  bool operator==(const SurfaceMarks&) const = default;
};

class CQVVideoWnd : public CQVRenderWindow {
 public:
  static constexpr platform::COLORREF kSpeakingOutline = platform::RGB(0, 160, 239);
  static constexpr int kMarkSize = 22;

  bool SetPlaceholderImage(int bitmapId, int width, int height, platform::COLORREF maskColor);
  void SetBackgroundColor(platform::COLORREF color);
  void ShowPlaceholder(bool on);
  bool IsPlaceholderShown() const { return placeholderMode_; }
  void SetUserId(unsigned int uid);
  unsigned int GetUserId() const { return uid_; }
  void ShowStatsOverlay(bool show);
  void SetVideoSize(int width, int height) { info_.SetVideoSize(width, height); }
  void SetFrameRate(int fps) { info_.SetFrameRate(fps); }
  void SetBitrate(int kbps) { info_.SetBitrate(kbps); }
  void SetMarks(const SurfaceMarks& marks);
  // Shows text (the user's playback volume) at the top of the surface for two seconds.
  void ShowVolume(const QString& text);
  QString VolumeShown() const { return volumeTimer_.isActive() ? volumeText_ : QString(); }
  const SurfaceMarks& Marks() const { return marks_; }
  void SetLargeMode(bool on);
  bool IsLargeMode() const { return largeMode_; }
  const CQVInfoWnd& Overlay() const { return info_; }

 protected:
  void OnCreate() override;
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  void PaintBackground(QPainter& painter);
  void PaintMarks(QPainter& painter);
  void PlaceOverlay();
  void NotifyParent(platform::UINT message);

  platform::ImageList placeholder_;
  platform::COLORREF background_ = platform::RGB(88, 88, 88);
  CQVInfoWnd info_;
  unsigned int uid_ = 0;
  bool largeMode_ = false;
  bool placeholderMode_ = false;
  SurfaceMarks marks_;
  QString volumeText_;
  QTimer volumeTimer_;
  int wheelEighths_ = 0;  // of a degree, turned and not yet a whole notch
};
