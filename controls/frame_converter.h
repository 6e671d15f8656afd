// Turns an engine's I420 frame into a picture for a view of a given size, in the canvas's render
// mode: fill (crop what does not fit) or fit (whole picture, bars around it).
#pragma once

#include <QImage>
#include <QRect>
#include <QSize>
#include <cstdint>
#include <vector>

#include "quelvo/video_sink.h"

struct ConvertedFrame {
  QImage image;    // ARGB, already at its size on the view
  QRect target;    // where it goes in the view; the rest are bars
  QSize viewSize;  // the size of the view it was made for
};

// A frame that can be read safely: positive even sizes, strides no smaller than the planes' widths.
bool IsReadableFrame(const quelvo::media::I420Frame& frame);

// Converts and scales frame for a view of viewSize. scratch is reused between calls. False for a
// frame that is not readable or a view without area.
bool ConvertFrame(const quelvo::media::I420Frame& frame, int renderMode, QSize viewSize,
                  std::vector<std::uint8_t>& scratch, ConvertedFrame& out);
