/*
 * Pins down the call window's geometry in pixels, from the areas of the window to the place of
 * each video surface. The number of users chooses a mode, and PlanLayout turns a mode, the users,
 * the large surface and two areas into one placement for each of the five surfaces. Rects are
 * written as left, top, right and bottom edges, while the plan tables give a position and a size.
 * The plan tests take their areas from VideoArea and SmallArea, so a change in those shows up in
 * the plans as well.
 */
#include "callwindow/video_layout.h"

#include <gtest/gtest.h>

namespace {

using namespace layout;
using platform::Rect;

// Outside full screen the video leaves 24 pixels at the top and 72 at the bottom: 720 - 72 = 648
// and 1080 - 72 = 1008. The small view is 192x144 in both cases; only its distance from the corner
// changes, from 14 and 10 pixels to 20 and 16. The chat panel takes the lowest 150 pixels of the
// video area.
TEST(VideoLayoutTest, AreasOfTheWindow) {
  EXPECT_EQ(VideoArea(960, 720, false), (Rect{0, 24, 960, 648}));
  EXPECT_EQ(VideoArea(1920, 1080, false), (Rect{0, 24, 1920, 1008}));
  EXPECT_EQ(VideoArea(1920, 1080, true), (Rect{0, 0, 1920, 1080}));
  EXPECT_EQ(SmallArea(Rect{0, 24, 960, 648}, false), (Rect{754, 34, 946, 178}));
  EXPECT_EQ(SmallArea(Rect{0, 24, 1920, 1008}, true), (Rect{1708, 40, 1900, 184}));
  EXPECT_EQ(ChatPanelArea(Rect{0, 24, 960, 648}), (Rect{0, 498, 960, 648}));
}

TEST(VideoLayoutTest, GridCellsAndRowSlotsTruncate) {
  // The odd pixel is left over: the cells end at 960 and 648, one short of the area's right and
  // bottom edges.
  Rect area{0, 24, 961, 649};  // 961 x 625: halves of 480 and 312
  EXPECT_EQ(GridCell(area, 0), (Rect{0, 24, 480, 336}));
  EXPECT_EQ(GridCell(area, 1), (Rect{480, 24, 960, 336}));
  EXPECT_EQ(GridCell(area, 2), (Rect{0, 336, 480, 648}));
  EXPECT_EQ(GridCell(area, 3), (Rect{480, 336, 960, 648}));
  Rect normal{0, 24, 960, 648};
  // Slots are 192 wide with gaps of 12, so they start 204 apart. Four of them span 804 pixels, and
  // centred in 960 that leaves 78 on the left.
  EXPECT_EQ(LargeViewSlot(normal, 0), (Rect{78, 40, 270, 184}));
  EXPECT_EQ(LargeViewSlot(normal, 3), (Rect{690, 40, 882, 184}));
}

TEST(VideoLayoutTest, ToolbarButtonsStand96Apart) {
  const int expectedX[] = {168, 264, 360, 456, 552, 648, 744, 840};
  for (int b = 0; b < kButtonCount; ++b) {
    Rect r = ToolbarButtonRect(static_cast<ToolbarButton>(b), 960, 720);
    EXPECT_EQ(r.left, expectedX[b]) << b;
    // A top of 672 with half of 24 and a top of 660 with half of 48 both give 684, the middle of
    // the strip between 648 and 720.
    EXPECT_EQ(r.top, b == kFullScreen ? 672 : 660) << "the 24-pixel picture shares the centre line";
    EXPECT_EQ(r.Width(), 48);
  }
}

TEST(VideoLayoutTest, UserListKeepsArrivalOrderAndOneRecordPerUid) {
  UserList users;
  EXPECT_TRUE(users.Add(7, 640, 480));
  EXPECT_TRUE(users.Add(9, 320, 240));
  EXPECT_FALSE(users.Add(7, 1, 1));
  EXPECT_EQ(users.Count(), 2);
  EXPECT_EQ(users.Find(7)->width, 640) << "a repeated user keeps its size";
  EXPECT_EQ(users.PositionOf(9), 1);
  EXPECT_TRUE(users.Remove(7));
  EXPECT_FALSE(users.Remove(7));
  // Removing a user closes the gap, so user 9 moves up from 1 to 0. A position is good only until
  // the next removal.
  EXPECT_EQ(users.PositionOf(9), 0);
  EXPECT_EQ(users.PositionOf(7), -1);
}

TEST(VideoLayoutTest, TheNumberOfUsersChoosesTheLayout) {
  const Mode expected[] = {kSingle, kSingle, kGrid, kGrid, kLargeView, kLargeView};
  for (int n = 0; n <= 5; ++n) EXPECT_EQ(ModeForUsers(n), expected[n]) << n << " users";
}

// A placement as text, to compare plans as tables.
std::string Describe(const Placement& p) {
  // A hidden surface is compared by that alone; its parent and rect may hold anything.
  if (!p.visible) return "hidden";
  std::string parent = p.parent == kCallWindow ? "window" : "surface" + std::to_string(p.parent);
  return parent + " " + std::to_string(p.rect.left) + "," + std::to_string(p.rect.top) + " " +
         std::to_string(p.rect.Width()) + "x" + std::to_string(p.rect.Height()) + (p.largeMark ? " large" : "");
}

struct PlanCase {
  // Becomes part of the test's name, so it must be unique among the rows and made of letters,
  // digits or underscores.
  const char* name;
  Mode mode;
  int users;
  std::array<std::uint32_t, 4> uids;
  Surface large;
  std::array<const char*, kSurfaceCount> expected;  // remote 0..3, local
};

class PlanTest : public testing::TestWithParam<PlanCase> {};

// In the large view each remote keeps the slot of its own number, and the local view takes the
// slot the large one left: with remote 2 large, local stands at 78 + 2 * 204 = 486. With local
// large, users 0 and 1 simply fill the first two slots.
TEST_P(PlanTest, PlacesEverySurface) {
  const PlanCase& c = GetParam();
  Rect area = VideoArea(960, 720, false);
  // The mode is passed in and not derived from the users, which lets the last row ask for a large
  // view with only two. Surfaces inside another keep the numbers of the window's area: the small
  // view stays at 754,34 although its parent starts at 0,24.
  Plan plan = PlanLayout(c.mode, c.users, c.uids, c.large, area, SmallArea(area, false));
  for (int i = 0; i < kSurfaceCount; ++i)
    EXPECT_EQ(Describe(plan[static_cast<std::size_t>(i)]), c.expected[static_cast<std::size_t>(i)]) << "surface " << i;
}

// clang-format off: one case a row, its five surfaces below it
INSTANTIATE_TEST_SUITE_P(
    Layouts, PlanTest,
    testing::Values(PlanCase{"NobodyLocalFills",
                             kSingle,
                             0,
                             {0, 0, 0, 0},
                             kRemote0,
                             {"hidden", "hidden", "hidden", "hidden", "window 0,24 960x624 large"}},
                    PlanCase{"OneUserLocalSmallInsideRemote0",
                             kSingle,
                             1,
                             {7, 0, 0, 0},
                             kRemote0,
                             {"window 0,24 960x624 large", "hidden", "hidden", "hidden", "surface0 754,34 192x144"}},
                    PlanCase{"TwoUsersLocalBottomLeft",
                             kGrid,
                             2,
                             {7, 9, 0, 0},
                             kRemote0,
                             {"window 0,24 480x312", "window 480,24 480x312", "hidden", "window 480,336 480x312",
                              "window 0,336 480x312"}},
                    PlanCase{"ThreeUsersLocalBottomRight",
                             kGrid,
                             3,
                             {7, 9, 11, 0},
                             kRemote0,
                             {"window 0,24 480x312", "window 480,24 480x312", "window 0,336 480x312", "hidden",
                              "window 480,336 480x312"}},
                    PlanCase{"FourUsersRemote0Large",
                             kLargeView,
                             4,
                             {1, 2, 3, 4},
                             kRemote0,
                             {"window 0,24 960x624 large", "surface0 282,40 192x144", "surface0 486,40 192x144",
                              "surface0 690,40 192x144", "surface0 78,40 192x144"}},
                    PlanCase{"RemoteTwoLargeLocalTakesItsPlace",
                             kLargeView,
                             4,
                             {1, 2, 3, 4},
                             kRemote2,
                             {"surface2 78,40 192x144", "surface2 282,40 192x144", "window 0,24 960x624 large",
                              "surface2 690,40 192x144", "surface2 486,40 192x144"}},
                    PlanCase{"LocalLargeRowOfUsersOnly",
                             kLargeView,
                             2,
                             {1, 2, 0, 0},
                             kLocal,
                             {"surface4 78,40 192x144", "surface4 282,40 192x144", "hidden", "hidden",
                              "window 0,24 960x624 large"}}),
    [](const testing::TestParamInfo<PlanCase>& info) { return std::string(info.param.name); });
// clang-format on

}  // namespace
