// Pictures: the program's numbered bitmaps, cut into equal frames with a mask colour, each drawn from
// the bitmap made for the screen's scale.
#pragma once

#include <QIcon>
#include <QImage>
#include <QPoint>
#include <QSize>
#include <vector>

#include "win_types.h"

class QPainter;

namespace platform {

QColor ToQColor(COLORREF colour);
// Bitmap resource id as drawn for screens of `scale` device pixels per pixel (1, or 2 for a HiDPI
// screen). The 2x picture has twice the pixels each way and says so (its device pixel ratio), so it
// draws at the size of the 1x one. A null image when the program has none.
QImage LoadBitmap(int id, int scale = 1);
// Both pictures of bitmap id as one icon, so that a menu takes the one for its screen.
QIcon LoadIcon(int id);

// Frames of one size cut from a bitmap from left to right (as many as fit whole); pixels of exactly
// the mask colour are transparent. A painter on a screen of more than one device pixel per pixel gets
// the frames of the bitmap's 2x picture, when it has one.
class ImageList {
 public:
  // False, with no frames, when the program has no such bitmap.
  bool Create(int bitmapId, QSize frameSize, COLORREF mask);
  // Adds the frames of another bitmap of the same frame size after those there are.
  bool Append(int bitmapId, COLORREF mask);
  void Clear();
  int GetImageCount() const { return static_cast<int>(frames_.size()); }
  QSize FrameSize() const { return frameSize_; }
  void Draw(QPainter& painter, int index, QPoint at) const;

 private:
  std::vector<QImage> frames_;
  std::vector<QImage> sharpFrames_;  // from the 2x pictures; empty unless every bitmap has one
  QSize frameSize_;
};

}  // namespace platform
