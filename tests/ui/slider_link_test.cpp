// The device dialog's small controls as real widgets: the volume slider (line, thumb pictures, dragging,
// clicks and keys, what its parent hears) and the link label.
#include <gtest/gtest.h>

#include <QTest>
#include <set>

#include "controls/link_ctrl.h"
#include "controls/slider_ctrl.h"
#include "platform/resource_ids.h"
#include "support/recording_window.h"

namespace {

using platform::Rect;
using testing_support::RecordingWindow;

// One scroll message as the parent receives it: the code from the low word of wParam and the
// position from the high word. The defaulted comparison lets tests check whole sequences at once.
struct Scroll {
  platform::UINT code;
  platform::UINT position;
  bool operator==(const Scroll&) const = default;
};

class SliderTest : public testing::Test {
 protected:
  void SetUp() override {
    parent.resize(300, 100);
    parent.show();
    // Set before the slider is created, so nothing it sends is missed. Other messages are dropped,
    // and lParam must carry the slider's handle, by which a parent with several sliders tells them
    // apart.
    parent.inspect = [this](platform::UINT message, platform::WPARAM wParam, platform::LPARAM lParam) {
      if (message != platform::WM_HSCROLL) return;
      EXPECT_EQ(static_cast<platform::HWND>(lParam), slider.GetSafeHwnd());
      scrolls.push_back({platform::LOWORD(wParam), platform::HIWORD(wParam)});
    };
    slider.Create(&parent, Rect{10, 10, 210, 42}, 1045, true);
    ASSERT_TRUE(slider.LoadThumbImages());
    slider.SetRange(0, 255);
  }
  QImage Shown() { return slider.grab().toImage(); }
  // The line's two rows, centred on the thumb.
  int LineRow() { return (slider.ThumbRect().top() + slider.ThumbRect().bottom() + 1) / 2 - 1; }
  QColor ThumbMiddle() { return Shown().pixelColor(slider.ThumbRect().center()); }

  RecordingWindow parent;
  CQVSliderCtrl slider;
  std::vector<Scroll> scrolls;
};

TEST_F(SliderTest, TheLineIsBlueUpToTheValueAndGreyAfterIt) {
  const QColor blue(0, 160, 235), grey(200, 200, 200), white(255, 255, 255);
  // Looks for an exact colour along the full row, thumb included. The thumb's blue is (0, 203,
  // 246) and cannot be mistaken for the line's blue.
  auto rowHas = [](const QImage& image, int row, const QColor& colour) {
    for (int x = 0; x < image.width(); ++x)
      if (image.pixelColor(x, row) == colour) return true;
    return false;
  };
  slider.SetPos(0);
  EXPECT_FALSE(rowHas(Shown(), LineRow(), blue)) << "at the minimum the blue part is empty";
  EXPECT_TRUE(rowHas(Shown(), LineRow(), grey));
  slider.SetPos(255);
  EXPECT_TRUE(rowHas(Shown(), LineRow(), blue));
  EXPECT_FALSE(rowHas(Shown(), LineRow(), grey)) << "at the maximum the grey part is empty";

  slider.SetPos(128);
  QImage shown = Shown();
  QRect channel = slider.ChannelRect();
  // LineRow gives the upper of the two rows. QRect::bottom() is the last row inside the rectangle,
  // so a thumb on rows 8 to 23 gives (8 + 23 + 1) / 2 - 1 = 15, and the line covers rows 15 and
  // 16. The rows above and below must be white.
  int row = LineRow();
  EXPECT_EQ(shown.pixelColor(channel.left() + 10, row), blue);
  EXPECT_EQ(shown.pixelColor(channel.left() + 10, row + 1), blue) << "two rows thick";
  EXPECT_EQ(shown.pixelColor(channel.right() - 10, row), grey);
  EXPECT_EQ(shown.pixelColor(channel.right() - 10, row + 2), white);
  EXPECT_EQ(shown.pixelColor(channel.right() - 10, row - 1), white);
}

TEST_F(SliderTest, TheThumbLightsUpUnderThePointerAndWhileDragged) {
  slider.SetPos(100);
  EXPECT_EQ(ThumbMiddle(), QColor(0, 203, 246)) << "the normal, blue picture";
  QTest::mouseMove(&slider, slider.ThumbRect().center());
  EXPECT_TRUE(slider.IsThumbActive());
  EXPECT_EQ(ThumbMiddle(), QColor(249, 179, 60)) << "the active, orange picture";
  QTest::mouseMove(&slider, QPoint(5, 5));
  EXPECT_EQ(ThumbMiddle(), QColor(0, 203, 246));

  // The grab point is the thumb's centre, so the distance moved from here equals the distance the
  // thumb should travel.
  QPoint grab = slider.ThumbRect().center();
  QTest::mousePress(&slider, Qt::LeftButton, Qt::NoModifier, grab);
  QTest::mouseMove(&slider, grab + QPoint(0, 30));  // off the thumb, still dragging
  EXPECT_EQ(ThumbMiddle(), QColor(249, 179, 60)) << "dragged, it stays lit off the thumb";
  QTest::mouseMove(&slider, grab + QPoint(60, 30));
  QTest::mouseRelease(&slider, Qt::LeftButton, Qt::NoModifier, grab + QPoint(60, 30));
  int dropped = slider.GetPos();
  // Turns 60 pixels into a change of value: the range of 255 is spread over the channel's width
  // less one. Multiplying first keeps the integer division from giving 0, and the tolerance of 2
  // takes up rounding between pixels and values.
  EXPECT_NEAR(dropped, 100 + 60 * 255 / (slider.ChannelRect().width() - 1), 2);
  // A drag sends at least one tracking message, then the final position, then the end. The check
  // also guards the index size() - 2 used below.
  ASSERT_GE(scrolls.size(), 3u);
  EXPECT_EQ(scrolls.front().code, CQVSliderCtrl::TB_THUMBTRACK);
  EXPECT_EQ(scrolls[scrolls.size() - 2],
            (Scroll{CQVSliderCtrl::TB_THUMBPOSITION, static_cast<platform::UINT>(dropped)}));
  EXPECT_EQ(scrolls.back(), (Scroll{CQVSliderCtrl::TB_ENDTRACK, 0}));
}

TEST_F(SliderTest, ClicksOnTheLineAndKeysMoveByPagesAndLines) {
  slider.SetPos(100);
  slider.SetPageSize(20);
  QTest::mouseClick(&slider, Qt::LeftButton, Qt::NoModifier, QPoint(slider.ChannelRect().right() - 2, LineRow()));
  EXPECT_EQ(slider.GetPos(), 120);
  QTest::mouseClick(&slider, Qt::LeftButton, Qt::NoModifier, QPoint(slider.ChannelRect().left() + 2, LineRow()));
  EXPECT_EQ(slider.GetPos(), 100);
  // The list holds the two clicks and nothing from SetPos, so setting the position in code does
  // not notify the parent. A step to the right is a page down, since it raises the value.
  EXPECT_EQ(scrolls, (std::vector<Scroll>{{CQVSliderCtrl::TB_PAGEDOWN, 0},
                                          {CQVSliderCtrl::TB_ENDTRACK, 0},
                                          {CQVSliderCtrl::TB_PAGEUP, 0},
                                          {CQVSliderCtrl::TB_ENDTRACK, 0}}));
  struct Case {
    Qt::Key key;
    int expected;
  };
  // The cases depend on their order, as each starts where the one before ended: 100, 101, 100,
  // 120, 255. Right at 255 and Left at 0 show that the position stops at the ends of the range.
  for (const Case& c :
       {Case{Qt::Key_Right, 101}, Case{Qt::Key_Left, 100}, Case{Qt::Key_PageDown, 120}, Case{Qt::Key_End, 255},
        Case{Qt::Key_Right, 255}, Case{Qt::Key_Home, 0}, Case{Qt::Key_Left, 0}}) {
    QTest::keyClick(&slider, c.key);
    EXPECT_EQ(slider.GetPos(), c.expected) << c.key;
  }
}

TEST(LinkTest, AClickTellsTheParentOnceAndHoverChangesTheBlue) {
  RecordingWindow parent;
  parent.resize(300, 100);
  parent.show();
  std::vector<platform::WPARAM> commands;
  // Keeps just the commands, so other messages that reach the parent do not disturb the count at
  // the end.
  parent.inspect = [&](platform::UINT message, platform::WPARAM wParam, platform::LPARAM) {
    if (message == platform::WM_COMMAND) commands.push_back(wParam);
  };
  CQVLinkCtrl link;
  link.Create(&parent, Rect{10, 10, 110, 50}, 1048, true);
  link.SetWindowText(u"Test\nagain"_qs);
  EXPECT_EQ(link.cursor().shape(), Qt::PointingHandCursor);

  // Collects the distinct colours of the whole link. Smoothed letters also contain blends with the
  // background, so the test asks whether the exact text colour is present, not whether it is the
  // only one.
  auto textColours = [&] {
    QImage shown = link.grab().toImage();
    std::set<QRgb> colours;
    for (int y = 0; y < shown.height(); ++y)
      for (int x = 0; x < shown.width(); ++x) colours.insert(shown.pixel(x, y));
    return colours;
  };
  EXPECT_TRUE(textColours().count(QColor(0, 158, 235).rgb())) << "the normal blue";
  QTest::mouseMove(&link, QPoint(5, 5));
  EXPECT_TRUE(link.IsHovering());
  EXPECT_TRUE(textColours().count(QColor(0, 160, 233).rgb())) << "the hover blue";
  // The two blues differ by just 2 in green and 2 in blue, so only an exact comparison shows that
  // the normal one is gone.
  EXPECT_FALSE(textColours().count(QColor(0, 158, 235).rgb()));

  // Two lines: ink in the lower half too.
  QImage shown = link.grab().toImage();
  bool lowerInk = false;
  // Accepts strongly blue pixels instead of one exact shade, so smoothed edges count as well.
  // White is ruled out by its red value of 255.
  for (int y = link.height() / 2 + 2; y < link.height(); ++y)
    for (int x = 0; x < link.width(); ++x)
      lowerInk = lowerInk || (shown.pixelColor(x, y).blue() > 200 && shown.pixelColor(x, y).red() < 100);
  EXPECT_TRUE(lowerInk) << "a line break draws a second line";

  QTest::mouseClick(&link, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
  // The low word names the control and the high word the event. One entry in the list means that
  // press and release together made one command.
  EXPECT_EQ(commands, (std::vector<platform::WPARAM>{platform::MAKEWPARAM(1048, CQVLinkCtrl::STN_CLICKED)}));
  link.setEnabled(false);
  QTest::mouseClick(&link, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
  EXPECT_EQ(commands.size(), 1u) << "a disabled link does nothing";
}

}  // namespace
