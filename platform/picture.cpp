/*
 * Loads bitmaps from the program's resources and cuts a strip of equal frames into separate images
 * that can be drawn by index. Create must run before Draw has anything to paint.
 */
#include "picture.h"

#include <QPainter>

#include "resources.h"

namespace platform {

QColor ToQColor(COLORREF colour) { return QColor(GetRValue(colour), GetGValue(colour), GetBValue(colour)); }

QImage LoadBitmap(int id) {
  QByteArray bytes = LoadResource("BITMAP", id);
  QImage image;
  if (!bytes.isEmpty()) image.loadFromData(bytes, "BMP");
  return image;
}

void ImageList::Create(const QImage& picture, QSize frameSize, COLORREF mask) {
  frames_.clear();
  frameSize_ = frameSize;
  // Besides rejecting useless sizes, this keeps the slicing loop below from running forever on a
  // width of 0. The old frames are already gone by then.
  if (frameSize.width() <= 0 || frameSize.height() <= 0) return;
  QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
  const QRgb transparent = qRgb(GetRValue(mask), GetGValue(mask), GetBValue(mask));
  for (int y = 0; y < argb.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(argb.scanLine(y));
    // Alpha is left out of the comparison; a match becomes 0, fully transparent.
    for (int x = 0; x < argb.width(); ++x)
      if ((line[x] & 0xFFFFFF) == (transparent & 0xFFFFFF)) line[x] = 0;
  }
  // Only whole frames are kept: a strip 100 wide with frames of 32 gives three, and the last 4
  // columns are dropped.
  for (int x = 0; x + frameSize.width() <= argb.width(); x += frameSize.width())
    frames_.push_back(argb.copy(x, 0, frameSize.width(), frameSize.height()));
}

void ImageList::Draw(QPainter& painter, int index, QPoint at) const {
  if (index < 0 || index >= GetImageCount()) return;
  painter.drawImage(at, frames_[static_cast<std::size_t>(index)]);
}

}  // namespace platform
