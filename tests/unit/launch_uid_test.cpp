#include "callwindow/launch_uid.h"

#include <gtest/gtest.h>

namespace {

struct UidCase {
  const char16_t* text;
  unsigned int expected;
};

class LaunchUidTest : public testing::TestWithParam<UidCase> {};

TEST_P(LaunchUidTest, ReadsLikeFormattedScanning) {
  EXPECT_EQ(ParseLaunchUid(QString::fromUtf16(GetParam().text)), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, LaunchUidTest,
    testing::Values(UidCase{u"12", 12}, UidCase{u"0x1A", 26}, UidCase{u"0x1a", 26},
                    UidCase{u"0X1A", 0},  // only a lower-case x at the very start means hexadecimal
                    UidCase{u"10x", 10},  // reading stops at the first character that does not fit
                    UidCase{u"abc", 0}, UidCase{u"", 0}, UidCase{u"-1", 4294967295u},  // wraps to 32 bits
                    UidCase{u" 0x10", 0},  // a blank first: decimal, which stops at the x
                    UidCase{u"  42", 42},  // leading blanks are skipped
                    UidCase{u"+7", 7}, UidCase{u"0x", 0}, UidCase{u"0xG", 0}, UidCase{u"0xFFFFFFFF", 4294967295u},
                    UidCase{u"4294967296", 0}, UidCase{u"٣", 0}),  // digits of other scripts are not read
    [](const testing::TestParamInfo<UidCase>& info) { return "Case" + std::to_string(info.index); });

}  // namespace
