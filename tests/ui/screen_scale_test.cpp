// The drawn controls' pictures come from the bitmap made for the screen's scale: on a HiDPI screen
// (run again with QT_SCALE_FACTOR=2) every device pixel of a thumb, an arrow or a toolbar disc is
// the 2x bitmap's, not a 1x pixel doubled.
#include <gtest/gtest.h>

#include <QPainter>
#include <optional>

#include "controls/button.h"
#include "controls/combo_box.h"
#include "controls/slider_ctrl.h"
#include "platform/picture.h"
#include "platform/resource_ids.h"
#include "support/recording_window.h"

namespace {

using platform::LoadBitmap;
using platform::Rect;
using platform::RGB;
using testing_support::RecordingWindow;

constexpr QRgb kMagenta = qRgb(255, 0, 255);

// Frame `index` (frames of `frameWidth` pixels) of the bitmap made for `scale`, as it must show.
QImage Frame(int bitmapId, int frameWidth, int index, int scale) {
  QImage picture = LoadBitmap(bitmapId, scale).convertToFormat(QImage::Format_RGB32);
  EXPECT_FALSE(picture.isNull()) << "bitmap " << bitmapId << " at " << scale << "x";
  return picture.copy(frameWidth * index * scale, 0, frameWidth * scale, picture.height());
}

// Whether `shown` (device pixels) holds `frame` at a whole widget pixel of `area`: every device pixel
// the same where the frame is not its mask colour; where it is, the control's ground shows, which
// must be `ground` when it is given (thin strokes: a doubled 1x stroke is thicker and holds the 2x
// one, so only the ground around tells them apart).
bool ShowsFrame(const QImage& shown, QRect area, const QImage& frame, int scale, QRgb mask,
                std::optional<QRgb> ground = std::nullopt) {
  auto matchesAt = [&](QPoint at) {
    for (int y = 0; y < frame.height(); ++y)
      for (int x = 0; x < frame.width(); ++x) {
        QRgb expected = frame.pixel(x, y) & 0xFFFFFF;
        if (expected == (mask & 0xFFFFFF)) {
          if (!ground) continue;
          expected = *ground & 0xFFFFFF;
        }
        QPoint device(at.x() * scale + x, at.y() * scale + y);
        if (!shown.valid(device) || (shown.pixel(device) & 0xFFFFFF) != expected) return false;
      }
    return true;
  };
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (matchesAt(QPoint(x, y))) return true;
  return false;
}

int ScreenScale(const QWidget& widget) { return qRound(widget.devicePixelRatioF()); }

class ScreenScaleTest : public testing::Test {
 protected:
  void SetUp() override {
    parent.resize(300, 200);
    parent.show();
  }
  RecordingWindow parent;
};

TEST_F(ScreenScaleTest, TheSliderThumbIsTheBitmapForTheScreen) {
  CQVSliderCtrl slider;
  slider.Create(&parent, Rect{10, 10, 210, 42}, 1045, true);
  ASSERT_TRUE(slider.LoadThumbImages());
  slider.SetRange(0, 255);
  slider.SetPos(128);  // the whole picture inside the slider
  const int scale = ScreenScale(slider);
  QImage shown = slider.grab().toImage();
  EXPECT_EQ(shown.width(), 200 * scale);
  EXPECT_TRUE(ShowsFrame(shown, slider.ThumbRect().adjusted(-24, -24, 0, 0), Frame(res::IDB_SLIDER_THUMB, 24, 0, scale),
                         scale, kMagenta));
}

TEST_F(ScreenScaleTest, TheListArrowsAreTheBitmapForTheScreen) {
  CQVComboBox box;
  ASSERT_TRUE(box.Create(&parent, Rect{20, 20, 220, 42}, 1041));
  ASSERT_TRUE(box.LoadArrowImages());
  const int scale = ScreenScale(box);
  EXPECT_TRUE(ShowsFrame(box.grab().toImage(), box.rect(), Frame(res::IDB_COMBO_ARROWS, 12, 0, scale), scale, kMagenta,
                         qRgb(245, 245, 245)));
}

TEST_F(ScreenScaleTest, AToolbarDiscIsTheBitmapForTheScreen) {
  CQVButton button;
  button.Create(&parent, Rect{10, 10, 58, 58}, 109, true);
  button.ShowBorder(false);
  ASSERT_TRUE(button.SetImageStrip(res::IDB_CAMERA, RGB(38, 38, 38)));
  const int scale = ScreenScale(button);
  EXPECT_TRUE(ShowsFrame(button.grab().toImage(), QRect(0, 0, 1, 1), Frame(res::IDB_CAMERA, 48, 0, scale), scale,
                         qRgb(38, 38, 38)));
}

// A picture list drawn on a device of either scale takes that scale's frames, whatever the screen.
TEST(ImageListTest, FramesFollowThePaintersScale) {
  platform::ImageList thumbs;
  ASSERT_TRUE(thumbs.Create(res::IDB_SLIDER_THUMB, QSize(24, 24), RGB(255, 0, 255)));
  ASSERT_TRUE(thumbs.Append(res::IDB_SLIDER_THUMB_ACTIVE, RGB(255, 0, 255)));
  EXPECT_FALSE(thumbs.Append(9999, RGB(255, 0, 255))) << "no such bitmap";
  ASSERT_EQ(thumbs.GetImageCount(), 2);
  for (int scale : {1, 2}) {
    QImage canvas(24 * scale, 24 * scale, QImage::Format_RGB32);
    canvas.setDevicePixelRatio(scale);
    canvas.fill(kMagenta);
    QPainter painter(&canvas);
    thumbs.Draw(painter, 1, QPoint(0, 0));
    painter.end();
    EXPECT_TRUE(
        ShowsFrame(canvas, QRect(0, 0, 1, 1), Frame(res::IDB_SLIDER_THUMB_ACTIVE, 24, 0, scale), scale, kMagenta))
        << "at " << scale << "x";
  }
}

}  // namespace
