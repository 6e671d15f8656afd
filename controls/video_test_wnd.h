// CQVVideoTestWnd: the camera test area: a preview window in the middle and a microphone level meter
// of 3-pixel segments on each side.
#pragma once

#include "controls/render_window.h"

class CQVVideoTestWnd : public platform::Window {
 public:
  static constexpr int kBarWidth = 15;

  void SetVolumeRange(int fullScale);
  // A level outside 0 to the full scale shows as 0.
  void SetVolume(int level);
  int GetVolume() const { return level_; }
  CQVRenderWindow& GetPreviewWindow() { return preview_; }

 protected:
  void OnCreate() override;
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  CQVRenderWindow preview_;
  int fullScale_ = 255;
  int level_ = 0;
};
