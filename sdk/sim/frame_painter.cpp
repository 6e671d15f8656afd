/*
 * Draws generated I420 pictures with integer arithmetic alone. Each painter turns its RGB colours
 * into Yuv with fromRgb and draws through fillRect, which writes the pixels and clips at the
 * edges, so painters may pass rectangles that run over. Later rectangles cover earlier ones, so
 * the ground has to come first. Movement depends only on frameIndex: the same index and size give
 * the same picture.
 */
#include "frame_painter.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace quelvo::sim {
namespace {

struct Yuv {
  std::uint8_t y, u, v;
};

// BT.601 in the limited range, with 128 added for rounding. White gives y = 56228 / 256 + 16 = 235
// and u = v = 128; black gives 16, 128, 128.
Yuv fromRgb(int r, int g, int b) {
  return {static_cast<std::uint8_t>((66 * r + 129 * g + 25 * b + 128) / 256 + 16),
          static_cast<std::uint8_t>((-38 * r - 74 * g + 112 * b + 128) / 256 + 128),
          static_cast<std::uint8_t>((112 * r - 94 * g - 18 * b + 128) / 256 + 128)};
}

// Fills the rectangle (clipped to the picture); x, y, w, h in luma pixels.
void fillRect(I420Buffer& p, int x, int y, int w, int h, Yuv c) {
  int x0 = std::max(0, x), y0 = std::max(0, y);
  int x1 = std::min(p.width(), x + w), y1 = std::min(p.height(), y + h);
  if (x0 >= x1 || y0 >= y1) return;
  for (int row = y0; row < y1; ++row) std::memset(p.y() + row * p.width() + x0, c.y, x1 - x0);
  int cw = p.width() / 2;
  // A chroma sample covers 2 x 2 luma pixels, so the start is rounded down and the end up: luma
  // rows 3 to 5 touch chroma rows 1 and 2. This stays inside the planes for pictures of even width
  // and height.
  for (int row = y0 / 2; row < (y1 + 1) / 2; ++row) {
    std::memset(p.u() + row * cw + x0 / 2, c.u, (x1 + 1) / 2 - x0 / 2);
    std::memset(p.v() + row * cw + x0 / 2, c.v, (x1 + 1) / 2 - x0 / 2);
  }
}

// 5 x 7 digits, one row a byte, bit 4 the leftmost column.
constexpr std::uint8_t kDigits[10][7] = {
    {14, 17, 19, 21, 25, 17, 14}, {4, 12, 4, 4, 4, 4, 14},    {14, 17, 1, 2, 4, 8, 31},   {31, 2, 4, 2, 1, 17, 14},
    {2, 6, 10, 18, 31, 2, 2},     {31, 16, 30, 1, 1, 17, 14}, {6, 8, 16, 30, 17, 17, 14}, {31, 1, 2, 4, 8, 8, 8},
    {14, 17, 17, 14, 17, 17, 14}, {14, 17, 17, 15, 1, 2, 12},
};

void drawNumber(I420Buffer& p, unsigned number, Yuv colour) {
  std::string text = std::to_string(number);
  // A digit takes 6 cells, one of them the gap. For 12345 on 640 x 480 the width allows 640 / 32 =
  // 20 and the height 40, so a cell is 20 pixels; left leaves out the last gap and becomes 30.
  int cell = std::max(1, std::min(p.width() / (static_cast<int>(text.size()) * 6 + 2), p.height() / 12));
  int left = (p.width() - static_cast<int>(text.size()) * 6 * cell + cell) / 2;
  int top = (p.height() - 7 * cell) / 2;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const std::uint8_t* glyph = kDigits[text[i] - '0'];
    for (int row = 0; row < 7; ++row)
      for (int col = 0; col < 5; ++col)
        if (glyph[row] & (16 >> col))
          fillRect(p, left + (static_cast<int>(i) * 6 + col) * cell, top + row * cell, cell, cell, colour);
  }
}

}  // namespace

// Room for the luma plane and two quarter-size chroma planes: 640 x 480 takes 307200 + 2 * 76800 =
// 460800 bytes.
I420Buffer::I420Buffer(int width, int height)
    : width_(width), height_(height), data_(static_cast<std::size_t>(width) * height * 3 / 2) {}

// The frame points into data_ without a copy, so the buffer must outlive its use.
media::I420Frame I420Buffer::frame(std::int64_t captureTimeUs) {
  return {width_, height_, y(), u(), v(), width_, width_ / 2, width_ / 2, captureTimeUs};
}

media::IVideoFrameObserver::VideoFrame I420Buffer::observerFrame(std::int64_t renderTimeMs) {
  return {width_, height_, width_, width_ / 2, width_ / 2, y(), u(), v(), 0, renderTimeMs};
}

void paintUserPicture(I420Buffer& p, rtc::uid_t uid, unsigned frameIndex) {
  // The multiplication wraps and spreads neighbouring uids over distant colours. Each channel
  // lands in 40 to 189, which keeps the white digits and the dark bar visible; uid 1 gives 179,
  // 43, 48.
  unsigned hash = uid * 2654435761u;
  Yuv ground = fromRgb(40 + (hash >> 8) % 150, 40 + (hash >> 16) % 150, 40 + (hash >> 24) % 150);
  fillRect(p, 0, 0, p.width(), p.height(), ground);
  drawNumber(p, uid, fromRgb(255, 255, 255));
  int barHeight = std::max(2, p.height() / 24);
  // At least 1, because it is the divisor of the modulo below. At height 480 the bar is 20 high
  // and starts over after 460 / 4 = 115 frames.
  int travel = std::max(1, p.height() - barHeight);
  fillRect(p, 0, static_cast<int>(frameIndex * 4 % travel), p.width(), barHeight, fromRgb(20, 20, 20));
}

void paintTestPattern(I420Buffer& p, unsigned frameIndex) {
  static const int kBars[7][3] = {{192, 192, 192}, {192, 192, 0}, {0, 192, 192}, {0, 192, 0},
                                  {192, 0, 192},   {192, 0, 0},   {0, 0, 192}};
  // Each width is the difference of two rounded edges, so no gap is left: at 640 the first three
  // bars are 91, 91 and 92 wide.
  for (int i = 0; i < 7; ++i)
    fillRect(p, p.width() * i / 7, 0, p.width() * (i + 1) / 7 - p.width() * i / 7, p.height(),
             fromRgb(kBars[i][0], kBars[i][1], kBars[i][2]));
  int side = std::max(2, p.height() / 6);
  int x = static_cast<int>(frameIndex * 6 % std::max(1, p.width() - side));
  int y = (p.height() - side) / 2;
  fillRect(p, x, y, side, side, fromRgb(255, 255, 255));
}

void paintDesktopPattern(I420Buffer& p, unsigned frameIndex) {
  fillRect(p, 0, 0, p.width(), p.height(), fromRgb(30, 70, 130));
  fillRect(p, p.width() / 10, p.height() / 8, p.width() / 2, p.height() / 2, fromRgb(230, 230, 230));
  fillRect(p, p.width() / 10, p.height() / 8, p.width() / 2, p.height() / 20, fromRgb(0, 160, 239));
  fillRect(p, p.width() / 2, p.height() / 3, p.width() / 3, p.height() / 2, fromRgb(250, 250, 250));
  int cursor = static_cast<int>(frameIndex * 3 % std::max(1, p.width() - 8));
  fillRect(p, cursor, p.height() * 3 / 4, 8, 12, fromRgb(0, 0, 0));
}

}  // namespace quelvo::sim
