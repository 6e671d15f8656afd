/*
 * Checks that text converted between QString and UTF-8 is written whole or refused, that a limit
 * never splits a character, and that the log's path takes the executable's folder.
 */
#include "platform/text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>

#include "engine/engine_facade.h"

namespace {

TEST(TextTest, Utf8FitsOnlyWithItsTerminator) {
  // Four bytes hold "abc" and its closing zero; "abcd" needs a fifth.
  char buffer[4];
  EXPECT_TRUE(platform::ToUtf8(u"abc"_qs, buffer, sizeof buffer));
  EXPECT_STREQ(buffer, "abc");
  std::memset(buffer, 'x', sizeof buffer);
  EXPECT_FALSE(platform::ToUtf8(u"abcd"_qs, buffer, sizeof buffer));
  EXPECT_EQ(buffer[0], 'x') << "a text that does not fit is not written at all";
}

TEST(TextTest, Utf8BytesCountMultiByteCharacters) {
  char buffer[8];
  std::size_t length = 0;
  ASSERT_TRUE(platform::ToUtf8Bytes(QString::fromUtf8("é😀"), buffer, sizeof buffer, length));
  // Two bytes for the accented letter and four for the emoji.
  EXPECT_EQ(length, 6u);
  EXPECT_EQ(std::memcmp(buffer, "\xC3\xA9\xF0\x9F\x98\x80", 6), 0);
}

TEST(TextTest, FromUtf8NeverCutsACharacterInHalf) {
  QString text = platform::FromUtf8("ab\xF0\x9F\x98\x80", 3);  // a, b and half of a surrogate pair
  EXPECT_EQ(text, u"ab"_qs);
  EXPECT_EQ(platform::FromUtf8(nullptr, 10), QString());
}

TEST(TextTest, LogFileGoesBesideTheExecutableWithForwardSlashes) {
  EXPECT_EQ(LogFilePathBeside(u"C:\\Apps\\Call\\call.exe"_qs), u"C:/Apps/Call/QuelvoSDK.log"_qs);
  EXPECT_EQ(LogFilePathBeside(u"/opt/quelvo/bin/QuelvoVideo"_qs), u"/opt/quelvo/bin/QuelvoSDK.log"_qs);
}

}  // namespace
