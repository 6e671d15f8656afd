/*
 * Crops or fits an I420 frame to a view. SourceRect picks the part of the frame to read,
 * TargetRect the box it lands in, and ConvertFrame scales the planes from one to the other before
 * turning them into ARGB, so the colour step works at the target's size. Nothing is kept between
 * calls except the caller's scratch buffer, which two calls must not use at the same time.
 */
#include "frame_converter.h"

#include <libyuv.h>

#include <algorithm>

#include "quelvo/rtc_base.h"

bool IsReadableFrame(const quelvo::media::I420Frame& f) {
  return f.y && f.u && f.v && f.width > 0 && f.height > 0 && f.width % 2 == 0 && f.height % 2 == 0 &&
         f.yStride >= f.width && f.uStride >= f.width / 2 && f.vStride >= f.width / 2;
}

namespace {

// The part of the source to show: all of it (fit) or the middle part with the view's shape (fill).
QRect SourceRect(const quelvo::media::I420Frame& f, int renderMode, QSize view) {
  if (renderMode != quelvo::rtc::RENDER_MODE_HIDDEN) return QRect(0, 0, f.width, f.height);
  // Compare aspect ratios in integers: width/height against view width/view height.
  long long sourceByView = static_cast<long long>(f.width) * view.height();
  // Both are widened to 64 bits before multiplying. For 1280x720 in a 400x400 view, 512000 exceeds
  // 288000, so the source is too wide: w becomes 288000 / 400 = 720, starting at x = 280.
  long long viewBySource = static_cast<long long>(view.width()) * f.height;
  int w = f.width, h = f.height;
  if (sourceByView > viewBySource)
    w = static_cast<int>(viewBySource / view.height());
  else
    h = static_cast<int>(sourceByView / view.width());
  // Sizes and offsets stay even because the chroma planes have half the resolution. The minimum of
  // 2 catches very narrow views, where the division gives 0.
  w = std::max(2, w & ~1);
  h = std::max(2, h & ~1);
  return QRect(((f.width - w) / 2) & ~1, ((f.height - h) / 2) & ~1, w, h);
}

// Where the picture lands in the view: all of it (fill) or the largest box of the source's shape.
QRect TargetRect(QSize source, int renderMode, QSize view) {
  if (renderMode == quelvo::rtc::RENDER_MODE_HIDDEN) return QRect(QPoint(0, 0), view);
  QSize fitted = source.scaled(view, Qt::KeepAspectRatio);
  // Extreme shapes can round to 0: a 4000x2 source in a 100x100 view would be 100x0.
  fitted = fitted.expandedTo(QSize(1, 1));
  return QRect(QPoint((view.width() - fitted.width()) / 2, (view.height() - fitted.height()) / 2), fitted);
}

}  // namespace

bool ConvertFrame(const quelvo::media::I420Frame& f, int renderMode, QSize view, std::vector<std::uint8_t>& scratch,
                  ConvertedFrame& out) {
  if (!IsReadableFrame(f) || view.width() <= 0 || view.height() <= 0) return false;
  QRect source = SourceRect(f, renderMode, view);
  QRect target = TargetRect(source.size(), renderMode, view);
  int w = target.width(), h = target.height();
  // Target sizes can be odd, so chroma rounds up: 400x225 needs chroma planes of 200x113.
  int cw = (w + 1) / 2, ch = (h + 1) / 2;
  scratch.resize(static_cast<std::size_t>(w) * h + 2 * static_cast<std::size_t>(cw) * ch);
  std::uint8_t* y = scratch.data();
  std::uint8_t* u = y + static_cast<std::ptrdiff_t>(w) * h;
  std::uint8_t* v = u + static_cast<std::ptrdiff_t>(cw) * ch;

  const std::uint8_t* sy = f.y + source.y() * f.yStride + source.x();
  const std::uint8_t* su = f.u + (source.y() / 2) * f.uStride + source.x() / 2;
  const std::uint8_t* sv = f.v + (source.y() / 2) * f.vStride + source.x() / 2;
  if (libyuv::I420Scale(sy, f.yStride, su, f.uStride, sv, f.vStride, source.width(), source.height(), y, w, u, cw, v,
                        cw, w, h, libyuv::kFilterBilinear) != 0)
    return false;
  QImage image(w, h, QImage::Format_ARGB32);
  if (libyuv::I420ToARGB(y, w, u, cw, v, cw, image.bits(), static_cast<int>(image.bytesPerLine()), w, h) != 0)
    return false;
  // Written only after both steps succeed, so a failed call leaves the caller's last picture
  // alone.
  out.image = std::move(image);
  out.target = target;
  out.viewSize = view;
  return true;
}
