// CQVInfoWnd: the statistics strip at the bottom of a video surface: "WxH, Nfps, NK".
#pragma once

#include "platform/window.h"

class CQVInfoWnd : public platform::Window {
 public:
  static constexpr int kWidth = 192;
  static constexpr int kHeight = 24;
  static constexpr platform::COLORREF kBackground = platform::RGB(0, 160, 233);

  void ShowStats(bool show);
  bool IsStatsShown() const { return textShown_; }
  void SetVideoSize(int width, int height);
  void SetFrameRate(int fps);
  void SetBitrate(int kbps);
  // The line as it is drawn.
  QString StatsText() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void RepaintIfShown();

  bool textShown_ = true;
  int width_ = 0;
  int height_ = 0;
  int frameRate_ = 0;
  int bitrate_ = 0;
};
