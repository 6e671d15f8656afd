/*
 * Checks what parseScenario makes of a JSON text, seen through its return value, the events it
 * fills in and the error it writes. One test reads a good scenario and looks at the events by
 * index, which also proves their order. A table of bad texts then checks that each is refused,
 * that the error holds an expected fragment, and that the caller's events keep their number.
 */
#include "sim/scenario.h"

#include <gtest/gtest.h>

namespace {

using quelvo::sim::parseScenario;
using quelvo::sim::ScenarioEvent;

// The text lists the leave at 2.0 first, yet it is expected at index 7, behind the seven events
// with earlier times.
TEST(ScenarioTest, ReadsEveryKindOfEventInTimeOrder) {
  std::vector<ScenarioEvent> events;
  std::string error;
  ASSERT_TRUE(parseScenario(R"({"events": [
      {"at": 2.0, "type": "leave", "uid": 7, "reason": "dropped"},
      {"at": 0.5, "type": "join", "uid": 7},
      {"at": 1.0, "type": "video", "uid": 7, "width": 320, "height": 240, "fps": 30},
      {"at": 1.5, "type": "message", "uid": 7, "text": "hi"},
      {"at": 1.5, "type": "message", "uid": 7, "hex": "c3 28"},
      {"at": 1.6, "type": "mute_audio", "uid": 7, "muted": false},
      {"at": 1.7, "type": "mute_video", "uid": 7},
      {"at": 1.8, "type": "speaking", "uid": 7, "level": 90},
      {"at": 3.0, "type": "drop"},
      {"at": 4.0, "type": "rejoin"}]})",
                            events, error))
      << error;
  // Asserted rather than expected, since the checks below index as far as events[9].
  ASSERT_EQ(events.size(), 10u);
  EXPECT_EQ(events[0].kind, ScenarioEvent::Kind::Join);
  EXPECT_EQ(events[1].kind, ScenarioEvent::Kind::Video);
  EXPECT_EQ(events[1].width, 320);
  EXPECT_EQ(events[1].fps, 30);
  // Both messages are at 1.5, so indexes 2 and 3 hold only if events of equal time keep the order
  // of the text.
  EXPECT_EQ(events[2].data, "hi");
  // C3 opens a two-byte UTF-8 sequence and 28 cannot continue it, so a JSON string could not carry
  // these bytes.
  EXPECT_EQ(events[3].data, "\xC3\x28") << "raw bytes, for texts that are not valid UTF-8";
  EXPECT_FALSE(events[4].muted);
  EXPECT_TRUE(events[5].muted) << "muted defaults to true";
  EXPECT_EQ(events[6].kind, ScenarioEvent::Kind::Speaking);
  EXPECT_EQ(events[6].level, 90);
  EXPECT_EQ(events[7].reason, quelvo::rtc::USER_OFFLINE_DROPPED);
  EXPECT_EQ(events[9].kind, ScenarioEvent::Kind::Rejoin);
}

struct BadScenario {
  const char* json;
  const char* says;
};

class BadScenarioTest : public testing::TestWithParam<BadScenario> {};

TEST_P(BadScenarioTest, IsRefusedWithAReason) {
  // Starts with one event, so a parser that cleared the list or added to it before failing would
  // change the size.
  std::vector<ScenarioEvent> events{ScenarioEvent{}};
  std::string error;
  EXPECT_FALSE(parseScenario(GetParam().json, events, error));
  EXPECT_NE(error.find(GetParam().says), std::string::npos) << error;
  EXPECT_EQ(events.size(), 1u) << "nothing is taken from a refused scenario";
}

// Events are numbered from 0 in the errors: the width of 641 is in the second event, hence "event
// 1". Tests are named by position, so a row put in the middle renames those after it.
INSTANTIATE_TEST_SUITE_P(
    Texts, BadScenarioTest,
    testing::Values(BadScenario{"{", "not valid JSON"}, BadScenario{"[]", "\"events\" array"},
                    BadScenario{R"({"events":[{"type":"dance","uid":1}]})", "event 0 has an unknown \"type\""},
                    BadScenario{R"({"events":[{"type":"join"}]})", "needs a \"uid\""},
                    BadScenario{R"({"events":[{"type":"join","uid":1},{"type":"video","uid":1,"width":641}]})",
                                "event 1 needs an even"},
                    BadScenario{R"({"events":[{"type":"video","uid":1,"fps":0}]})", "\"fps\""},
                    BadScenario{R"({"events":[{"type":"message","uid":1,"hex":"zz"}]})", "\"text\" or a \"hex\""},
                    BadScenario{R"({"events":[{"type":"leave","uid":1,"reason":"bored"}]})", "\"reason\""},
                    BadScenario{R"({"events":[{"type":"join","uid":1,"at":-1}]})", "negative"},
                    BadScenario{R"({"events":[{"type":"speaking","uid":1,"level":256}]})", "\"level\" from 0 to 255"},
                    // Members of another type than text are refused, not read as nothing.
                    BadScenario{R"({"events":[{"type":1004,"uid":1}]})", "unknown \"type\""},
                    BadScenario{R"({"events":[{"type":"message","uid":1,"text":5}]})", "empty message"},
                    BadScenario{R"({"events":[{"type":"message","uid":1,"hex":[1]}]})", "empty message"},
                    BadScenario{R"({"events":[{"type":"leave","uid":1,"reason":null}]})", "\"reason\""}),
    [](const testing::TestParamInfo<BadScenario>& info) { return "Case" + std::to_string(info.index); });

}  // namespace
