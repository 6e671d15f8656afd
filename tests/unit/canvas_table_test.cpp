// Where each user's video is shown, as both engines keep it.
#include "common/canvas_table.h"

#include <gtest/gtest.h>

namespace {

using quelvo::rtc::VideoCanvas;

TEST(CanvasTableTest, AViewShowsOneUserAndMovesWithTheLastBinding) {
  quelvo::sdk::CanvasTable table;
  table.setRemote(VideoCanvas{0x10, 1, 5, nullptr});
  table.setRemote(VideoCanvas{0x20, 2, 6, nullptr});
  EXPECT_EQ(table.remote(5).view, 0x10u);

  table.setRemote(VideoCanvas{0x10, 2, 6, nullptr});  // the window gives user 6 the view of user 5
  EXPECT_EQ(table.remote(5).view, 0u) << "user 5 is shown nowhere now";
  EXPECT_EQ(table.remote(6).view, 0x10u);
  EXPECT_EQ(table.remote(6).renderMode, 2);

  table.setRemote(VideoCanvas{0, 1, 6, nullptr});
  EXPECT_EQ(table.remote(6).view, 0u);
  table.setLocal(VideoCanvas{0x30, 1, 0, nullptr});
  EXPECT_EQ(table.local().view, 0x30u);
  EXPECT_EQ(table.remote(0).view, 0u) << "the local canvas is not a remote user's";
}

}  // namespace
