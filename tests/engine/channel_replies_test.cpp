// What a call asks of a scripted server: the room it creates, and its subscriptions when the server's
// replies come late (after the user they were for has left, or left and come back). The server is
// scripted, so each order happens every time.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/event_log.h"
#include "engine/live_helpers.h"
#include "engine/scripted_room.h"
#include "live/live_engine.h"
#include "live/signalling/json_message.h"

namespace {

using namespace quelvo;
using testing_support::EventLog;
using testing_support::ScriptedRoom;
using testing_support::WaitFor;

// An offer as the server makes it for one user's video.
const char* const kOffer =
    "v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=-\r\nt=0 0\r\na=group:BUNDLE 0\r\n"
    "m=video 9 UDP/TLS/RTP/SAVPF 96\r\nc=IN IP4 127.0.0.1\r\na=ice-ufrag:abcd\r\n"
    "a=ice-pwd:abcdefghijklmnopqrstuvwx\r\n"
    "a=fingerprint:sha-256 D2:FA:0E:C3:22:59:5E:14:95:69:92:3D:13:B4:84:24:2C:C2:A2:C0:3E:FD:34:8E:5E:EA:6F:AF:52:CE:"
    "E6:0F\r\na=setup:actpass\r\na=mid:0\r\na=sendonly\r\na=rtcp-mux\r\na=rtpmap:96 VP8/90000\r\n";

// Runs a LiveEngine against a ScriptedRoom and judges it by the requests the room recorded. A test
// makes its room, calls join() and then steers the room's replies, waiting for a callback line or
// a request before each next step. The engine is declared after the event log, so it is released
// first and the log is still there for its last callbacks.
class ChannelRepliesTest : public testing::Test {
 protected:
  // Sets the environment before the engine exists, so the values are in place whenever it reads
  // them. It returns void because the ASSERT macros need that.
  void join(ScriptedRoom& room) {
    setenv("QUELVO_SERVER", room.url().c_str(), 1);
    setenv("QUELVO_ICE_ADDRESS", "127.0.0.1", 1);
    engine.reset(new live::LiveEngine());
    ASSERT_EQ(engine->initialize({&events, "test-app"}), 0);
    ASSERT_EQ(engine->joinChannel(nullptr, "replies", nullptr, 1), 0);
    ASSERT_TRUE(events.waitFor("join replies 1", 1, 30000));
  }
  // Counts the requests that contain part, not its occurrences: a request that holds it twice
  // still adds one.
  static int Count(const std::vector<std::string>& requests, const std::string& part) {
    int n = 0;
    for (const std::string& request : requests) n += request.find(part) != std::string::npos;
    return n;
  }

  EventLog events;
  std::unique_ptr<rtc::IRtcEngine, testing_support::Release> engine;
};

TEST_F(ChannelRepliesTest, EachRoomIsCreatedWithASecretThatNobodyKeeps) {
  ScriptedRoom room("[]");
  join(room);
  ASSERT_EQ(engine->leaveChannel(), 0);
  ASSERT_EQ(engine->joinChannel(nullptr, "replies", nullptr, 1), 0);
  // The log keeps the line of the first join, so the second join shows as a count of 2.
  ASSERT_TRUE(events.waitFor("join replies 1", 2, 30000));
  std::vector<std::string> secrets, messages = room.requests("message");
  for (const std::string& text : messages) {
    live::JsonPtr request = live::ParseJson(text.data(), text.size());
    JsonObject* body = live::JsonChild(request.get(), "body");
    if (live::JsonString(body, "request") != "create") continue;
    secrets.push_back(live::JsonString(body, "secret"));
    EXPECT_TRUE(live::JsonBool(body, "lock_record", false)) << "recording needs the secret too";
  }
  // One creation for each of the two joins; it is an ASSERT because the lines below index both
  // entries.
  ASSERT_EQ(secrets.size(), 2u);
  for (const std::string& secret : secrets)
    EXPECT_EQ(secret.find_first_not_of("0123456789abcdef"), std::string::npos) << secret;
  // 64 hexadecimal digits can carry 32 bytes, at four bits a digit.
  EXPECT_EQ(secrets[0].size(), 64u);
  EXPECT_NE(secrets[0], secrets[1]) << "the same channel's secret can be worked out again";
  // Searches all messages, not only the creations, so a secret repeated in a later request would
  // make this 2.
  EXPECT_EQ(Count(messages, secrets[0]), 1) << "the secret went out with more than the creation";
}

TEST_F(ChannelRepliesTest, AHandleMadeForAUserWhoLeftMeanwhileIsDetached) {
  ScriptedRoom room(R"([{"id":"2"}])");
  // Set before joining, because the subscription to user 2 can start as soon as the room lists
  // that user.
  room.holdAttaches(true);
  join(room);
  ASSERT_TRUE(WaitFor([&] { return room.heldAttaches() == 1; }, 30000)) << "user 2 is being subscribed";
  // The order is the point: the user is gone before the attach reply brings the handle, so nobody
  // is left to use it.
  room.eventThenReleaseAttach(R"({"videoroom":"event","unpublished":"2"})");
  EXPECT_TRUE(events.waitFor("userOffline 2", 1, 30000));
  EXPECT_TRUE(WaitFor([&] { return Count(room.requests("detach"), R"("handle_id":11)") == 1; }, 30000))
      << "the handle that came after the user left stays attached on the server";
}

TEST_F(ChannelRepliesTest, AnOfferForAnEarlierSubscriptionOfAReturningUserIsIgnored) {
  ScriptedRoom room(R"([{"id":"2"}])");
  join(room);
  ASSERT_TRUE(WaitFor([&] { return room.heldJoins() == 1; }, 30000)) << "user 2 is being subscribed on handle 11";
  // User 2 leaves and publishes again; only then does the first subscription's offer come.
  room.eventsThenAnswerJoin(
      {R"({"videoroom":"event","unpublished":"2"})", R"({"videoroom":"event","publishers":[{"id":"2"}]})"}, kOffer);
  ASSERT_TRUE(WaitFor([&] { return room.heldJoins() == 1; }, 30000)) << "user 2 is subscribed again on handle 12";
  // No events this time: only the second subscription's own offer arrives.
  room.eventsThenAnswerJoin({}, kOffer);
  // Waits for one or more, so that a surplus answer fails the exact count below.
  ASSERT_TRUE(WaitFor([&] { return Count(room.requests("message"), R"("request":"start")") >= 1; }, 30000));
  std::vector<std::string> messages = room.requests("message");
  EXPECT_EQ(Count(messages, R"("request":"start")"), 1) << "the stale offer was answered as well";
  // The single answer has to belong to the second subscription; an answer to the stale offer would
  // carry handle 11.
  EXPECT_EQ(Count(messages, R"("handle_id":12,"body":{"request":"start")"), 1);
}

}  // namespace
