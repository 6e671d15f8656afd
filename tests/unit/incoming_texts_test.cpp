// Which texts a sender gets through to the program: a length bound, and at most ten in any second.
#include "live/call/incoming_texts.h"

#include <gtest/gtest.h>

namespace {

using quelvo::live::IncomingTexts;

constexpr std::int64_t kMs = 1000;

TEST(IncomingTextsTest, LongTextsAreDroppedAndCounted) {
  IncomingTexts texts;
  EXPECT_TRUE(texts.take(256, 0));
  EXPECT_FALSE(texts.take(257, 0));
  EXPECT_FALSE(texts.take(1 << 20, 0));
  IncomingTexts::Dropped dropped = texts.takeDropped();
  EXPECT_EQ(dropped.tooLong, 2);
  EXPECT_EQ(dropped.tooMany, 0);
  EXPECT_EQ(texts.takeDropped().tooLong, 0) << "each drop is told once";
}

TEST(IncomingTextsTest, AtMostTenInAnySecond) {
  IncomingTexts texts;
  for (int i = 0; i < 10; ++i) EXPECT_TRUE(texts.take(1, 500 * kMs + i * kMs)) << i;
  EXPECT_FALSE(texts.take(1, 600 * kMs)) << "the eleventh within a second";
  EXPECT_FALSE(texts.take(1, 1499 * kMs)) << "the first ten are not a second old yet";
  EXPECT_TRUE(texts.take(1, 1500 * kMs)) << "the first is a second old";
  EXPECT_FALSE(texts.take(1, 1500 * kMs));
  EXPECT_EQ(texts.takeDropped().tooMany, 3);
  // A steady ten a second all get through.
  for (int i = 0; i < 50; ++i) EXPECT_TRUE(texts.take(1, 3000 * kMs + i * 100 * kMs)) << i;
}

}  // namespace
