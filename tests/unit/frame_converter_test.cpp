/*
 * Feeds the converter I420 frames of one colour and checks which it refuses, where the picture
 * lands in the view and what colour comes out. The mode argument picks the layout: 2 fits the
 * whole picture with bars, 1 fills the view.
 */
#include "controls/frame_converter.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using quelvo::media::I420Frame;

// A frame of one colour (Y, U, V), with planes exactly as large as the strides say.
struct SolidFrame {
  SolidFrame(int width, int height, int yStride, int cStride, std::uint8_t y = 180, std::uint8_t u = 128,
             std::uint8_t v = 128)
      : yPlane(static_cast<std::size_t>(yStride * height), y),
        uPlane(static_cast<std::size_t>(cStride * ((height + 1) / 2)), u),
        vPlane(static_cast<std::size_t>(cStride * ((height + 1) / 2)), v),
        frame{width, height, yPlane.data(), uPlane.data(), vPlane.data(), yStride, cStride, cStride, 0} {}
  // The planes must stay declared before the frame: members are initialised in this order, and the
  // frame takes their data pointers. A copy's frame would still point into the original's planes.
  std::vector<std::uint8_t> yPlane, uPlane, vPlane;
  I420Frame frame;
};

struct BadFrameCase {
  int width, height, yStride, cStride;
};

class BadFrameTest : public testing::TestWithParam<BadFrameCase> {};

TEST_P(BadFrameTest, IsRefusedWithoutReadingIt) {
  const auto& c = GetParam();
  SolidFrame f(c.width, c.height, std::max(c.yStride, 1), std::max(c.cStride, 1));
  f.frame.yStride = c.yStride;
  f.frame.uStride = f.frame.vStride = c.cStride;
  std::vector<std::uint8_t> scratch;
  ConvertedFrame out;
  EXPECT_FALSE(IsReadableFrame(f.frame));
  EXPECT_FALSE(ConvertFrame(f.frame, 2, QSize(100, 100), scratch, out));
  EXPECT_TRUE(out.image.isNull());
}

// Each case breaks one rule: odd width, odd height, no width, no height, a luma stride one byte
// short, a chroma stride one byte short, negative width.
INSTANTIATE_TEST_SUITE_P(Frames, BadFrameTest,
                         testing::Values(BadFrameCase{641, 480, 641, 321}, BadFrameCase{640, 481, 640, 320},
                                         BadFrameCase{0, 480, 640, 320}, BadFrameCase{640, 0, 640, 320},
                                         BadFrameCase{640, 480, 639, 320}, BadFrameCase{640, 480, 640, 319},
                                         BadFrameCase{-2, 480, 640, 320}));

TEST(FrameConverterTest, FitLeavesBarsAndKeepsTheShape) {
  SolidFrame f(640, 480, 640, 320);
  std::vector<std::uint8_t> scratch;
  ConvertedFrame out;
  ASSERT_TRUE(ConvertFrame(f.frame, 2, QSize(960, 624), scratch, out));
  EXPECT_EQ(out.target, QRect(64, 0, 832, 624)) << "4:3 inside 960 x 624, centred";
  EXPECT_EQ(out.image.size(), QSize(832, 624));
  QColor c = out.image.pixelColor(400, 300);
  // Video range gives 1.164 * (180 - 16), about 191; taking Y as full range would leave 180,
  // outside the tolerance.
  EXPECT_NEAR(c.red(), 190, 3) << "Y 180 at neutral chroma is light grey";
  EXPECT_EQ(c.red(), c.blue());
}

TEST(FrameConverterTest, FillCoversTheViewByCropping) {
  SolidFrame f(640, 480, 704, 352);  // strides wider than the picture
  std::vector<std::uint8_t> scratch;
  ConvertedFrame out;
  ASSERT_TRUE(ConvertFrame(f.frame, 1, QSize(192, 144), scratch, out));
  EXPECT_EQ(out.target, QRect(0, 0, 192, 144));
  // At width 300 the 4:3 picture would be 225 high, so 125 rows' worth must go to fill a height of
  // 100.
  ASSERT_TRUE(ConvertFrame(f.frame, 1, QSize(300, 100), scratch, out));
  EXPECT_EQ(out.target, QRect(0, 0, 300, 100));
}

TEST(FrameConverterTest, AViewWithoutAreaGetsNothing) {
  SolidFrame f(64, 48, 64, 32);
  std::vector<std::uint8_t> scratch;
  ConvertedFrame out;
  EXPECT_FALSE(ConvertFrame(f.frame, 2, QSize(0, 100), scratch, out));
}

}  // namespace
