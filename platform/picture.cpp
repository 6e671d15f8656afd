/*
 * Turns embedded bitmaps into images, icons and strips of equal frames. A strip is loaded at 1x
 * and 2x, masked and cut by the same code, and kept in two parallel lists. Drawing picks one list
 * by the painter's device, so the sharp list must be either empty or as long as the normal one.
 */
#include "picture.h"

#include <QPaintDevice>
#include <QPainter>
#include <QPixmap>

#include "resources.h"

namespace platform {
namespace {

constexpr int kSharpScale = 2;

// The frames of picture, each frameSize pixels of the picture's own scale, with the mask made
// transparent.
std::vector<QImage> CutFrames(const QImage& picture, QSize frameSize, COLORREF mask) {
  std::vector<QImage> frames;
  const qreal scale = picture.devicePixelRatio();
  const int width = qRound(frameSize.width() * scale), height = qRound(frameSize.height() * scale);
  // A zero width would keep the cutting loop below from ever advancing.
  if (width <= 0 || height <= 0) return frames;
  // 32-bit pixels are needed for the QRgb access below and for an alpha channel to clear.
  QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
  const QRgb transparent = qRgb(GetRValue(mask), GetGValue(mask), GetBValue(mask));
  for (int y = 0; y < argb.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(argb.scanLine(y));
    for (int x = 0; x < argb.width(); ++x)
      if ((line[x] & 0xFFFFFF) == (transparent & 0xFFFFFF)) line[x] = 0;
  }
  // A remainder narrower than a frame is dropped: 100 pixels at width 24 give 4 frames.
  for (int x = 0; x + width <= argb.width(); x += width) {
    frames.push_back(argb.copy(x, 0, width, height));
    frames.back().setDevicePixelRatio(scale);
  }
  return frames;
}

}  // namespace

QColor ToQColor(COLORREF colour) { return QColor(GetRValue(colour), GetGValue(colour), GetBValue(colour)); }

QImage LoadBitmap(int id, int scale) {
  QByteArray bytes = scale == 1 ? LoadResource("BITMAP", id)
                                : LoadResource("BITMAP", id, qPrintable(QStringLiteral("@%1x").arg(scale)));
  QImage image;
  // Undecodable bytes leave the image null, just like a missing resource.
  if (!bytes.isEmpty() && image.loadFromData(bytes, "BMP")) image.setDevicePixelRatio(scale);
  return image;
}

QIcon LoadIcon(int id) {
  QIcon icon;
  for (int scale : {1, kSharpScale}) {
    QImage picture = LoadBitmap(id, scale);
    if (!picture.isNull()) icon.addPixmap(QPixmap::fromImage(picture));
  }
  return icon;
}

bool ImageList::Create(int bitmapId, QSize frameSize, COLORREF mask) {
  Clear();
  frameSize_ = frameSize;
  return Append(bitmapId, mask);
}

bool ImageList::Append(int bitmapId, COLORREF mask) {
  QImage picture = LoadBitmap(bitmapId);
  // Leaves before any change, so frames added earlier stay.
  if (picture.isNull()) return false;
  // Taken before the insert; true for an empty list (0 and 0).
  const bool allSharp = sharpFrames_.size() == frames_.size();
  std::vector<QImage> added = CutFrames(picture, frameSize_, mask);
  std::vector<QImage> sharp = CutFrames(LoadBitmap(bitmapId, kSharpScale), frameSize_, mask);
  frames_.insert(frames_.end(), added.begin(), added.end());
  // One bitmap without a matching 2x picture empties the sharp list, and it stays empty until
  // Clear: with 4 normal and 0 sharp frames, allSharp is false.
  if (allSharp && sharp.size() == added.size())
    sharpFrames_.insert(sharpFrames_.end(), sharp.begin(), sharp.end());
  else
    sharpFrames_.clear();
  return true;
}

void ImageList::Clear() {
  frames_.clear();
  sharpFrames_.clear();
}

void ImageList::Draw(QPainter& painter, int index, QPoint at) const {
  if (index < 0 || index >= GetImageCount()) return;
  // A ratio of 1.5 also takes the 2x frames.
  const bool sharp = painter.device() && painter.device()->devicePixelRatio() > 1.0 && !sharpFrames_.empty();
  painter.drawImage(at, (sharp ? sharpFrames_ : frames_)[static_cast<std::size_t>(index)]);
}

}  // namespace platform
