// CQVButton: the image push button. Its look comes from a picture strip of four frames (normal, hover,
// pressed, disabled), state colours and an optional border; a click sends WM_COMMAND with the button's
// control id to its parent.
#pragma once

#include <array>

#include "platform/picture.h"
#include "platform/window.h"

class CQVButton : public platform::Window {
 public:
  enum State { kNormal = 0, kHover = 1, kPressed = 2, kDisabled = 3 };

  CQVButton();

  // Cuts the bitmap into four frames of a quarter of its width; false (frames kept) when it cannot be loaded.
  bool SetImageStrip(int bitmapId, platform::COLORREF maskColor);
  int ImageStripId() const { return stripId_; }
  void SetBackColors(platform::COLORREF normal, platform::COLORREF hover, platform::COLORREF pressed,
                     platform::COLORREF disabled);
  void SetTextColors(platform::COLORREF normal, platform::COLORREF hover, platform::COLORREF pressed,
                     platform::COLORREF disabled);
  void SetBorderColors(platform::COLORREF normal, platform::COLORREF hover, platform::COLORREF pressed,
                       platform::COLORREF disabled);
  void ShowBorder(bool on);
  // When not 0, this state's look is used while the button is neither pressed nor disabled. A state
  // outside 0 to 3 is ignored.
  void SetStateOverride(int state);
  int GetStateOverride() const { return stateOverride_; }
  // The state drawn now.
  int CurrentState() const;
  // Marks it a toggle (on or off) for assistive technologies; a button never marked is a push button.
  void SetToggle(bool on);
  bool IsToggle() const { return toggle_; }
  bool IsOn() const { return on_; }
  // As a click: WM_COMMAND with the control id to the parent.
  void Click();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  // Space presses the button and clicks it when released, once however long it is held.
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;

 private:
  using Colours = std::array<platform::COLORREF, 4>;

  platform::ImageList frames_;
  int stripId_ = 0;
  Colours back_{platform::RGB(0, 160, 239), platform::RGB(0, 160, 239), platform::RGB(0, 160, 239),
                platform::RGB(0, 160, 239)};
  Colours text_{platform::RGB(255, 255, 255), platform::RGB(255, 200, 100), platform::RGB(255, 200, 100),
                platform::RGB(204, 204, 204)};
  Colours border_{platform::RGB(0, 160, 239), platform::RGB(0, 160, 239), platform::RGB(0, 160, 239),
                  platform::RGB(0, 160, 239)};
  bool hovering_ = false;
  bool pressed_ = false;  // the left button went down here and the pointer is still over the button
  bool leftDown_ = false;
  bool spaceDown_ = false;
  bool borderShown_ = true;
  int stateOverride_ = 0;
  bool toggle_ = false;
  bool on_ = false;
};
