// CQVRenderWindow: a window that shows what an engine renders to its window handle.
//
// Frames arrive on an engine thread; each is converted and scaled there for the window's current
// size, only the newest is kept, and a repaint is posted to the window, which draws it on the UI
// thread. Destroying the window unregisters it first, so no frame arrives afterwards.
#pragma once

#include <memory>

#include "platform/message_numbers.h"
#include "platform/window.h"

class QPainter;
class ViewSink;

class CQVRenderWindow : public platform::Window {
 public:
  CQVRenderWindow();
  ~CQVRenderWindow() override;

  // Forgets the last frame (the window shows no video until the next one).
  void ClearVideo();
  bool HasVideo() const;

  platform::LRESULT WindowProc(platform::UINT message, platform::WPARAM wParam, platform::LPARAM lParam) override;

 protected:
  void OnCreate() override;
  void OnDestroy() override;
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  // Draws the newest frame (with black bars where it does not cover the window); false when there is none.
  bool PaintVideo(QPainter& painter);

 private:
  std::shared_ptr<ViewSink> sink_;
};
