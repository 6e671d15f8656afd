// Reading what the channel server and the other engines send: room events and users' states.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "live/call/peer_state.h"
#include "live/signalling/json_message.h"
#include "live/signalling/room_json.h"

namespace {

using namespace quelvo::live;

// Only the plain decimal form of 1 to 4294967295 stands for its own number. Every other id tried
// here, apart from the empty one, gets a fixed uid with the top bit set, which keeps it clear of
// the small numbers that decimal ids use.
TEST(RoomMessagesTest, PlainDecimalIdsAreTheirUidsAndOtherIdsMapToTheUpperHalf) {
  const std::pair<const char*, quelvo::rtc::uid_t> decimal[] = {
      {"1", 1}, {"4294967295", 4294967295u}, {"2147483647", 2147483647u}};
  for (auto [id, uid] : decimal) EXPECT_EQ(UidForParticipantId(id), uid) << id;
  // An empty id names nobody, and 0 is the uid of no user.
  EXPECT_EQ(UidForParticipantId(""), 0u);
  std::set<quelvo::rtc::uid_t> uids;
  // Read loosely, several of these would land on somebody else's uid: 4294967296 wraps to 0 in 32
  // bits, and "01", " 1" and "1 " would all become 1.
  for (const char* id : {"4294967296", "0", "01", "-1", " 1", "1 ", "12345678901", "browser", "0x10",
                         "7b2e1c0a-3f1d-4c52-9b7e-2a1f0c9d8e77"}) {
    quelvo::rtc::uid_t uid = UidForParticipantId(id);
    EXPECT_GE(uid, 0x80000000u) << id;
    EXPECT_EQ(UidForParticipantId(id), uid) << "the same id, the same uid: " << id;
    uids.insert(uid);
  }
  EXPECT_EQ(uids.size(), 10u) << "different ids, different uids";
  // Fixed, so that every engine, of any version, names a browser by the same uid.
  EXPECT_EQ(UidForParticipantId("browser"), 0xd4c3e8a1u) << std::hex << UidForParticipantId("browser");
}

TEST(RoomMessagesTest, JsonNestedDeeperThanTheBoundIsRefusedUnparsed) {
  // The outer object is the first level, so both loops start at 1: nested(3, "1") gives
  // {"a":[[1]]}.
  auto nested = [](int depth, const std::string& inside) {
    std::string text = "{\"a\":";
    for (int i = 1; i < depth; ++i) text += '[';
    text += inside;
    for (int i = 1; i < depth; ++i) text += ']';
    return text + "}";
  };
  const std::pair<std::string, bool> cases[] = {
      {nested(kMaxJsonDepth, "1"), true},
      {nested(kMaxJsonDepth + 1, "1"), false},
      {nested(100000, "1"), false},                        // deep enough to end the process if it were parsed
      {nested(kMaxJsonDepth, "\"[[[{{{\\\"[[[\""), true},  // brackets in a string do not nest
  };
  for (const auto& [text, read] : cases)
    EXPECT_EQ(ParseJson(text.data(), text.size()) != nullptr, read) << text.substr(0, 80);
}

TEST(RoomMessagesTest, ARoomEventListsPublishersJoiningAndGoneUsers) {
  // One event carries every kind of news at once, with two unusable entries among the five
  // publishers: one without an id and a bare number.
  const char* text = R"({"publishers":[{"id":"7","display":"quelvo-state/1"},{"id":"browser-x","display":"Ann"},)"
                     R"({"display":"no id"},5,{"id":"8"}],"joining":{"id":"9"},"unpublished":"7","leaving":"b"})";
  JsonPtr data = ParseJson(text, std::strlen(text));
  RoomEvent event = ReadRoomEvent(data.get());
  ASSERT_EQ(event.publishers.size(), 3u) << "an entry without an id, or not an object, is nobody";
  EXPECT_EQ(event.publishers[0].uid, 7u);
  // The display alone tells an engine. Publisher 8 has a decimal id as engines do, yet is not
  // taken for one, because it has no display.
  EXPECT_TRUE(event.publishers[0].engine);
  EXPECT_EQ(event.publishers[1].id, "browser-x");
  EXPECT_EQ(event.publishers[1].uid, UidForParticipantId("browser-x"));
  EXPECT_FALSE(event.publishers[1].engine);
  EXPECT_FALSE(event.publishers[2].engine) << "no display: not known to speak the state protocol";
  ASSERT_EQ(event.joining.size(), 1u);
  EXPECT_EQ(event.joining[0].uid, 9u);
  // Users who stopped publishing and users who left end up in one list, by their ids as sent and
  // not by uid.
  EXPECT_EQ(event.gone, (std::vector<std::string>{"7", "b"}));
  RoomEvent none = ReadRoomEvent(nullptr);
  EXPECT_TRUE(none.publishers.empty() && none.joining.empty() && none.gone.empty());
}

// The server's answers to requests, as the call reads them: the plugin's data and the description.
TEST(RoomMessagesTest, AnAnswerTellsItsErrorItsWordItsDescriptionAndTheUsers) {
  auto read = [](const char* text) {
    JsonPtr answer = ParseJson(text, std::strlen(text));
    return ReadRoomAnswer(answer.get());
  };
  RoomAnswer joined =
      read(R"({"janus":"event","plugindata":{"plugin":"janus.plugin.videoroom","data":{"videoroom":"joined",)"
           R"("attendees":[{"id":"4"}],"publishers":[{"id":"5","display":"quelvo-state/1"}]}}})");
  EXPECT_TRUE(joined.answered);
  // 0 stands for no error, also when the answer carries no error code at all.
  EXPECT_EQ(joined.errorCode, 0);
  EXPECT_EQ(joined.videoroom, "joined");
  EXPECT_FALSE(joined.sdp) << "no description came";
  ASSERT_EQ(joined.attendees.size(), 1u);
  EXPECT_EQ(joined.attendees[0].uid, 4u);
  ASSERT_EQ(joined.publishers.size(), 1u);
  EXPECT_TRUE(joined.publishers[0].engine);

  // The description comes from "jsep", which lies beside the plugin's data and not inside it.
  RoomAnswer offered = read(R"({"janus":"event","plugindata":{"data":{"videoroom":"attached"}},)"
                            R"("jsep":{"type":"offer","sdp":"v=0"}})");
  EXPECT_EQ(offered.sdp, std::optional<std::string>("v=0"));

  // The outer word is "success" although the room refused, so a caller has to look at the error
  // code even when the request was answered.
  RoomAnswer refused = read(R"({"janus":"success","plugindata":{"data":{"error_code":427,"error":"exists"}}})");
  EXPECT_TRUE(refused.answered);
  EXPECT_EQ(refused.errorCode, 427);
  EXPECT_EQ(refused.error, "exists");

  // The outer error's code 458 is not copied to errorCode, which stays 0. A caller must therefore
  // check answered first: an errorCode of 0 alone does not mean that the request went well.
  for (RoomAnswer none : {ReadRoomAnswer(nullptr), read(R"({"janus":"error","error":{"code":458}})")}) {
    EXPECT_FALSE(none.answered) << "no plugin data: the request was not answered";
    EXPECT_EQ(none.errorCode, 0);
  }
}

// What the server sends on its own for a handle.
TEST(RoomMessagesTest, AHandlesEventsAreReadByTheirKind) {
  using Kind = HandleEvent::Kind;
  struct Case {
    const char* message;
    Kind kind;
  };
  // A trickle counts as a candidate only when it holds one; the end of candidates, or a trickle
  // without any, is Other. So are kinds that are not handled, such as slowlink, which must not be
  // mistaken for a hang-up.
  const Case cases[] = {
      {R"({"janus":"trickle","candidate":{"sdpMLineIndex":1,"candidate":"candidate:1 1 udp 1 10.0.0.1 9 typ host"}})",
       Kind::Candidate},
      {R"({"janus":"trickle","candidate":{"completed":true}})", Kind::Other},
      {R"({"janus":"trickle"})", Kind::Other},
      {R"({"janus":"webrtcup"})", Kind::MediaUp},
      {R"({"janus":"hangup","reason":"DTLS alert"})", Kind::HangUp},
      {R"({"janus":"event","plugindata":{"data":{"videoroom":"event","leaving":"7"}}})", Kind::Room},
      {R"({"janus":"media","type":"video","receiving":true})", Kind::Other},
      {R"({"janus":"slowlink"})", Kind::Other},
  };
  for (const Case& c : cases) {
    JsonPtr message = ParseJson(c.message, std::strlen(c.message));
    HandleEvent event = ReadHandleEvent(message.get());
    EXPECT_EQ(event.kind, c.kind) << c.message;
    // The fields below are checked only for the kind they belong to.
    if (event.kind == Kind::Candidate) {
      EXPECT_EQ(event.mline, 1u);
      EXPECT_EQ(event.candidate, "candidate:1 1 udp 1 10.0.0.1 9 typ host");
    }
    if (event.kind == Kind::HangUp) {
      EXPECT_EQ(event.reason, "DTLS alert");
    }
    if (event.kind == Kind::Room) {
      EXPECT_EQ(event.room.gone, std::vector<std::string>{"7"});
    }
  }
}

TEST(RoomMessagesTest, AStateIsWrittenInTheDocumentedLayout) {
  using namespace std::string_literals;
  // Two users, 3 and 4294967295, and what is told of them: their video's loss (0 and 26/256), its
  // queue on the way (20 ms and none) and its jitter's rise (none and 12 ms).
  auto told = [](bool loss, bool queue, bool jitter) {
    // After the uid, a receipt's fields are loss, queue and jitter rise; empty means not told,
    // which differs from a told 0.
    std::vector<Receipt> receipts{{3, {}, {}, {}}, {4294967295u, {}, {}, {}}};
    if (loss) receipts[0].videoLoss = 0, receipts[1].videoLoss = 26 / 256.0;
    if (queue) receipts[0].videoQueueMs = 20, receipts[1].videoQueueMs = 0;
    if (jitter) receipts[0].videoJitterRiseMs = 0, receipts[1].videoJitterRiseMs = 12;
    return receipts;
  };
  // Four letters, the version 1, the flags (1 for muted audio, 2 for muted video), the count in
  // two bytes and each uid in four, high byte first. The s suffix keeps the zero bytes, at which a
  // plain C string would end.
  const std::string bytes = "QVST\x01\x01\x00\x02\x00\x00\x00\x03\xff\xff\xff\xff"s;
  // Each user's video loss follows the list, one byte each in 256ths; then each user's queue, in
  // steps of 4 ms, told only with the losses; then each user's jitter rise, in ms, told only with
  // the queues.
  const std::string withLoss = bytes + "\x00\x1a"s, withQueue = withLoss + "\x05\x00"s,
                    withJitter = withQueue + "\x00\x0c"s;
  struct Case {
    const char* what;
    std::vector<Receipt> receipts;
    std::string written;
    std::vector<Receipt> read;
  };
  // Figures are known by their position alone, so a group cannot be left out in the middle: queues
  // written without losses would be read as losses. The last two rows check that such figures are
  // dropped when writing.
  const Case cases[] = {
      {"a sender that tells no figure", told(false, false, false), bytes, told(false, false, false)},
      {"losses only", told(true, false, false), withLoss, told(true, false, false)},
      {"losses and queues", told(true, true, false), withQueue, told(true, true, false)},
      {"every figure", told(true, true, true), withJitter, told(true, true, true)},
      {"queues without losses are not told", told(false, true, false), bytes, told(false, false, false)},
      {"jitter without queues is not told", told(true, false, true), withLoss, told(true, false, false)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Only the audio is muted, matching flag byte 1 in the expected bytes. The figures lie exactly
    // on their steps, so reading gives back the very values written.
    EXPECT_EQ(WritePeerState({true, false, c.receipts}), c.written);
    std::optional<PeerState> read = ReadPeerState(c.written);
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->audioMuted);
    EXPECT_FALSE(read->videoMuted);
    EXPECT_EQ(read->receiving, c.read);
  }
  EXPECT_EQ(WritePeerState({false, true, {}}), "QVST\x01\x02\x00\x00"s);
}

TEST(RoomMessagesTest, AStatesFiguresTravelInTheirStepsAndWithinTheirRange) {
  // With a single user the last three bytes are its loss, queue and jitter rise.
  auto written = [](double loss, double queueMs, double jitterMs) {
    std::string bytes = WritePeerState({false, false, {{1, loss, queueMs, jitterMs}}});
    return bytes.substr(bytes.size() - 3);
  };
  using namespace std::string_literals;
  // 1.0 would be 256 in 256ths and 1500 ms would be 375 steps; neither fits a byte, so both stop
  // at 255 instead of wrapping.
  EXPECT_EQ(written(1.0, 1500, 300), "\xff\xff\xff"s) << "above the range: its top";
  EXPECT_EQ(written(-0.5, -4, -1), "\x00\x00\x00"s) << "below it: nothing";
  // 0.5 is 128/256, or 0x80; 7.9 ms is 1.975 steps and becomes 1; 12.7 ms becomes 12.
  EXPECT_EQ(written(0.5, 7.9, 12.7), "\x80\x01\x0c"s) << "between two steps: the lower one";
}

TEST(RoomMessagesTest, AUidThatIsNoUidIsSkippedWithWhatIsToldOfIt) {
  using namespace std::string_literals;
  // Uids 0 and 5, then two losses, two queues and two rises. The figures of uid 0 must be stepped
  // over along with it: were they counted by the uids kept, user 5 would get the loss 0x80 in
  // place of 0x10.
  std::optional<PeerState> read =
      ReadPeerState("QVST\x01\x00\x00\x02\x00\x00\x00\x00\x00\x00\x00\x05\x80\x10\x33\x04\x09\x02"s);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->receiving, (std::vector<Receipt>{{5, 0x10 / 256.0, 0x04 * 4.0, 0x02}}));
}

TEST(RoomMessagesTest, AStateReaderSkipsWhatALaterRevisionAddsAndRefusesTheRest) {
  using namespace std::string_literals;
  // The first row sets every flag but the two mutes and has text after its uid. The row of only
  // six bytes ends inside the eight-byte header, before its count is complete.
  const std::pair<std::string, std::optional<std::vector<quelvo::rtc::uid_t>>> cases[] = {
      {"QVST\x01\xfc\x00\x01\x00\x00\x00\x07 more fields"s, std::vector<quelvo::rtc::uid_t>{7}},
      {"QVST\x01\x00\x00\x02\x00\x00\x00\x00\x00\x00\x00\x05"s, std::vector<quelvo::rtc::uid_t>{5}},  // 0: no uid
      {"QVST\x01\x00\x00\x02\x00\x00\x00\x05"s, std::nullopt},  // fewer uids than counted
      {"QVST\x02\x00\x00\x00"s, std::nullopt},                  // a version this engine does not read
      {"QVSX\x01\x00\x00\x00"s, std::nullopt},
      {"QVST\x01\x00"s, std::nullopt},
      {"", std::nullopt},
      {R"({"audioMuted":true,"receiving":[1]})", std::nullopt},
  };
  for (const auto& [bytes, receiving] : cases) {
    std::optional<PeerState> read = ReadPeerState(bytes);
    ASSERT_EQ(read.has_value(), receiving.has_value()) << bytes;
    if (read) {
      // Only the uids are compared, because the first row's extra text lies where the figures of
      // user 7 would be.
      std::vector<quelvo::rtc::uid_t> uids;
      for (const Receipt& receipt : read->receiving) uids.push_back(receipt.uid);
      EXPECT_EQ(uids, *receiving) << bytes;
      EXPECT_FALSE(read->audioMuted || read->videoMuted) << "unknown flags are not mutes: " << bytes;
    }
  }
}

}  // namespace
