// The device dialog's drop-down as real widgets with real clicks: where and how high the list opens,
// choosing, cancelling, scrolling, and what the box's parent hears.
#include "controls/combo_box.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWheelEvent>

#include "support/pump.h"
#include "support/recording_window.h"

namespace {

using platform::Rect;
using testing_support::RecordingWindow;

class ComboBoxTest : public testing::Test {
 protected:
  void SetUp() override {
    parent.resize(400, 300);
    parent.move(100, 100);
    parent.show();
    // The parent hears of a choice through WM_COMMAND, with the box's id in the low word of wParam
    // and the notification code in the high one. Other messages arrive here as well and are passed
    // over, so changes counts selection changes only.
    parent.inspect = [this](platform::UINT message, platform::WPARAM wParam, platform::LPARAM lParam) {
      if (message != platform::WM_COMMAND) return;
      EXPECT_EQ(wParam, platform::MAKEWPARAM(1041, CQVComboBox::CBN_SELCHANGE));
      EXPECT_EQ(static_cast<platform::HWND>(lParam), box.GetSafeHwnd());
      ++changes;
    };
    ASSERT_TRUE(box.Create(&parent, Rect{20, 20, 220, 42}, 1041));  // 22 pixels high
    ASSERT_TRUE(box.LoadArrowImages());
  }
  // Appends after the items already there; the names count from 0 in each call, so "Device 1" is
  // the second row of a freshly filled box.
  void Fill(int count) {
    for (int i = 0; i < count; ++i) box.InsertItem(box.Count(), QStringLiteral("Device %1").arg(i));
  }
  CQVComboBoxList& List() { return box.List(); }
  void Open() {
    QTest::mouseClick(&box, Qt::LeftButton, Qt::NoModifier, QPoint(50, 11));
    ASSERT_TRUE(List().isVisible());
  }
  // A click on a row of the open list (rows counted from the list's top).
  void ClickRow(int row) { QTest::mouseClick(&List(), Qt::LeftButton, Qt::NoModifier, QPoint(30, row * 22 + 11)); }

  RecordingWindow parent;
  // Declared after parent and so destroyed before it, while the window it was created in still
  // exists.
  CQVComboBox box;
  int changes = 0;
};

TEST_F(ComboBoxTest, TheListOpensBelowTheBoxAsHighAsItsItemsUpTo200) {
  struct Case {
    int items, height;
  };
  // Rows are 22 pixels high. An empty list still shows one row, three items take 66 pixels, and
  // ten would take 220 but stop at 200.
  for (const Case& c : {Case{0, 22}, Case{3, 66}, Case{10, 200}}) {
    box.RemoveAllItems();
    Fill(c.items);
    Open();
    // The list starts one pixel below the 22 pixel box and is as wide as the box, 220 - 20 = 200.
    EXPECT_EQ(List().geometry(), QRect(box.mapToGlobal(QPoint(0, 23)), QSize(200, c.height))) << c.items << " items";
    EXPECT_TRUE(List().windowFlags() & Qt::Popup) << "above all other windows";
    // Closes the list again, since the next round's click on the box has to open it.
    ClickRow(0);
    EXPECT_FALSE(List().isVisible());
  }
}

TEST_F(ComboBoxTest, AClickOnARowSelectsItAndTellsTheParentOnlyWhenItChanged) {
  Fill(3);
  Open();
  EXPECT_EQ(box.GetState(), CQVComboBox::kOpen);
  ClickRow(1);
  EXPECT_EQ(box.GetSelection(), 1);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(box.GetWindowText(), u"Device 1"_qs);
  EXPECT_FALSE(List().isVisible());
  Open();
  ClickRow(1);
  EXPECT_EQ(changes, 1) << "the same item again: no change to tell";
  EXPECT_FALSE(List().isVisible());

  Open();
  // The pointer is at 2 * 22 + 11 = 55, which is row 2. The click that follows lands on row 0
  // instead, so a list that used its hovered row would choose wrongly.
  QTest::mouseMove(&List(), QPoint(30, 2 * 22 + 11));
  EXPECT_EQ(List().HoverRow(), 2);
  ClickRow(0);
  EXPECT_EQ(box.GetSelection(), 0) << "the row under the click, not the last one hovered";
}

TEST_F(ComboBoxTest, ClicksOutsideOrBelowTheItemsCloseItUnchanged) {
  Fill(2);
  box.SelectItem(1);
  Open();
  // Two items make the list 44 pixels high, so 500 is far below it. As a popup it still gets the
  // click, and must close without choosing.
  QTest::mouseClick(&List(), Qt::LeftButton, Qt::NoModifier, QPoint(30, 500));
  EXPECT_FALSE(List().isVisible());
  EXPECT_EQ(box.GetSelection(), 1);

  box.RemoveAllItems();
  Open();
  ClickRow(0);  // the one empty row of an empty list
  EXPECT_FALSE(List().isVisible());
  EXPECT_EQ(box.GetSelection(), -1);
  // The count also covers SelectItem above: a selection made by code is not reported to the
  // parent.
  EXPECT_EQ(changes, 0);
}

TEST_F(ComboBoxTest, TheWheelScrollsAndRowsThenMeanTheItemsShown) {
  Fill(20);  // 440 pixels of items in a 200 pixel list
  Open();
  QScrollBar& bar = List().ScrollBar();
  EXPECT_EQ(bar.maximum(), 20 * 22 - 200) << "the last item can scroll into view";
  QPoint at(30, 11);
  // The wheel moves the list two pixels for each unit of the angle, so -60 scrolls down by 120 of
  // the 240 possible.
  QWheelEvent down(at, List().mapToGlobal(at), QPoint(), QPoint(0, -60), Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
  QApplication::sendEvent(&List(), &down);
  EXPECT_EQ(bar.value(), 120);
  // The third visible row is then item 5 + 2 = 7.
  ClickRow(2);  // item 120 / 22 = 5 is in the top row
  EXPECT_EQ(box.GetSelection(), 7);
}

TEST_F(ComboBoxTest, ItemsKeepTheirSelectionAndOutOfRangeChoicesChangeNothing) {
  Fill(3);
  EXPECT_EQ(box.SelectItem(0), 0);
  box.InsertItem(0, u"New"_qs);
  EXPECT_EQ(box.GetSelection(), 1) << "the same item stays selected";
  EXPECT_EQ(box.GetItemText(box.GetSelection()), u"Device 0"_qs);
  // Only four items exist, so index 9 is past the end and nothing is added.
  box.InsertItem(9, u"Nowhere"_qs);
  EXPECT_EQ(box.Count(), 4);
  EXPECT_EQ(box.SelectItem(4), -1);
  EXPECT_EQ(box.GetSelection(), 1);
  // Returns -1 like the refused index 4, but this one does clear the selection; only GetSelection
  // tells the two apart.
  EXPECT_EQ(box.SelectItem(-1), -1);
  EXPECT_EQ(box.GetSelection(), -1);
  EXPECT_EQ(box.GetItemText(-1), QString());
}

TEST_F(ComboBoxTest, TheBoxShowsTheSelectionAndItsStateInColour) {
  Fill(1);
  box.SelectItem(0);
  // Counts pixels of exactly this colour and leaves out the right 20 columns, where the arrow
  // would add its own.
  auto inks = [&](const QColor& colour) {
    QImage shown = box.grab().toImage();
    int count = 0;
    for (int y = 0; y < shown.height(); ++y)
      for (int x = 0; x < shown.width() - 20; ++x) count += shown.pixelColor(x, y) == colour;
    return count;
  };
  auto arrow = [&] {
    QImage shown = box.grab().toImage();
    // The middle column of the arrow picture, at the right edge, inside the box's unpainted ring.
    for (int y = 1; y < shown.height() - 1; ++y)
      if (shown.pixelColor(box.width() - 7, y) != QColor(245, 245, 245)) return shown.pixelColor(box.width() - 7, y);
    // An invalid colour says that the column held nothing but background.
    return QColor();
  };
  EXPECT_GT(inks(QColor(0, 0, 0)), 0) << "black text while normal";
  QColor normalArrow = arrow();
  // Hovering must recolour the whole text, so the blue has to appear and the black has to be gone
  // entirely.
  QTest::mouseMove(&box, QPoint(50, 11));
  EXPECT_EQ(box.GetState(), CQVComboBox::kHover);
  EXPECT_GT(inks(QColor(0, 158, 235)), 0) << "blue text under the pointer";
  EXPECT_EQ(inks(QColor(0, 0, 0)), 0);
  EXPECT_NE(arrow(), normalArrow) << "the arrow's frame follows the state";
}

}  // namespace
