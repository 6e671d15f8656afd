// CQVSliderCtrl: the horizontal volume slider of the device dialog. A thin two-coloured line (blue up
// to the value, grey after it) with a round picture as its thumb, lit while the pointer is over it or
// while it is dragged. It behaves like a trackbar: a range and a position, dragging the thumb, a click
// on the line moves a page towards the click, the arrow, page, Home and End keys; each change goes to
// the parent as WM_HSCROLL with the trackbar's notification code and the position.
#pragma once

#include "platform/picture.h"
#include "platform/window.h"

class CQVSliderCtrl : public platform::Window {
 public:
  // The notification codes of WM_HSCROLL (low word of wParam; the high word is the position for the
  // thumb codes).
  enum Notification {
    TB_LINEUP = 0,
    TB_LINEDOWN = 1,
    TB_PAGEUP = 2,
    TB_PAGEDOWN = 3,
    TB_THUMBPOSITION = 4,
    TB_THUMBTRACK = 5,
    TB_TOP = 6,
    TB_BOTTOM = 7,
    TB_ENDTRACK = 8,
  };
  static constexpr platform::COLORREF kBackground = platform::RGB(255, 255, 255);
  static constexpr platform::COLORREF kLineBefore = platform::RGB(0, 160, 235);
  static constexpr platform::COLORREF kLineAfter = platform::RGB(200, 200, 200);
  static constexpr int kLineThickness = 2;
  // The thumb's own rectangle (the picture is centred on it and may be larger).
  static constexpr int kThumbWidth = 12;
  static constexpr int kThumbHeight = 20;

  CQVSliderCtrl();

  // The normal and the active thumb picture; false when the normal one cannot be loaded (the slider
  // then draws a plain thumb).
  bool LoadThumbImages();
  void SetRange(int minimum, int maximum);
  int GetRangeMin() const { return min_; }
  int GetRangeMax() const { return max_; }
  // Kept within the range; no notification.
  void SetPos(int position);
  int GetPos() const { return pos_; }
  void SetPageSize(int size) { pageSize_ = size; }
  int GetPageSize() const { return pageSize_; }
  void SetLineSize(int size) { lineSize_ = size; }

  // In client coordinates.
  QRect ThumbRect() const;
  QRect ChannelRect() const;
  bool IsThumbActive() const { return dragging_ || overThumb_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  int PositionAt(int x) const;
  // Moves to position and tells the parent with code (also when it did not move, as a trackbar does).
  void Scroll(int position, Notification code);
  void Notify(Notification code);
  void SetOverThumb(bool over);

  platform::ImageList thumbs_;
  int min_ = 0;
  int max_ = 100;
  int pos_ = 0;
  int pageSize_ = 20;
  int lineSize_ = 1;
  bool overThumb_ = false;
  bool dragging_ = false;
  int dragOffset_ = 0;  // from the thumb's centre to where it was grabbed
};
