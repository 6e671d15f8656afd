// Pictures: the program's numbered bitmaps, cut into equal frames with a mask colour.
#pragma once

#include <QImage>
#include <QPoint>
#include <QSize>
#include <vector>

#include "win_types.h"

class QPainter;

namespace platform {

QColor ToQColor(COLORREF colour);
// Bitmap resource id; a null image when the program has none.
QImage LoadBitmap(int id);

// Frames of one size cut from a picture from left to right (as many as fit whole); pixels of exactly
// the mask colour are transparent.
class ImageList {
 public:
  void Create(const QImage& picture, QSize frameSize, COLORREF mask);
  void Clear() { frames_.clear(); }
  int GetImageCount() const { return static_cast<int>(frames_.size()); }
  QSize FrameSize() const { return frameSize_; }
  void Draw(QPainter& painter, int index, QPoint at) const;

 private:
  std::vector<QImage> frames_;
  QSize frameSize_;
};

}  // namespace platform
