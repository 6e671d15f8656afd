// Reading what the channel server and the other engines send: room events and users' states.
#include <gtest/gtest.h>

#include <cstring>

#include "live/call/peer_state.h"
#include "live/call/room_events.h"
#include "live/signalling/json_message.h"

namespace {

using namespace quelvo::live;

TEST(RoomMessagesTest, ParticipantIdsAreUidsOnlyInPlainDecimal) {
  const std::pair<const char*, quelvo::rtc::uid_t> cases[] = {
      {"1", 1}, {"4294967295", 4294967295u}, {"4294967296", 0}, {"0", 0},   {"01", 0}, {"-1", 0}, {" 1", 0}, {"1 ", 0},
      {"", 0},  {"12345678901", 0},          {"browser", 0},    {"0x10", 0}};
  for (auto [id, uid] : cases) EXPECT_EQ(UidFromParticipantId(id), uid) << id;
}

TEST(RoomMessagesTest, ARoomEventListsPublishersJoiningAndGoneUsers) {
  const char* text = R"({"publishers":[{"id":"7"},{"id":"browser-x"},{"display":"no id"},5,{"id":"8"}],)"
                     R"("joining":{"id":"9"},"unpublished":"7","leaving":"not a uid"})";
  JsonPtr data = ParseJson(text, std::strlen(text));
  RoomEvent event = ReadRoomEvent(data.get());
  EXPECT_EQ(event.publishers.uids, (std::vector<quelvo::rtc::uid_t>{7, 8}));
  EXPECT_EQ(event.publishers.ignored, 2) << "objects without a uid count; a bare number is no participant";
  EXPECT_EQ(event.joining.uids, std::vector<quelvo::rtc::uid_t>{9});
  EXPECT_EQ(event.gone, std::vector<quelvo::rtc::uid_t>{7});
  RoomEvent none = ReadRoomEvent(nullptr);
  EXPECT_TRUE(none.publishers.uids.empty() && none.joining.uids.empty() && none.gone.empty());
}

TEST(RoomMessagesTest, AStateReadsBackAndToleratesForeignTypes) {
  PeerState sent{true, false, {3, 4294967295u}};
  std::optional<PeerState> read = ReadPeerState(WritePeerState(sent));
  ASSERT_TRUE(read);
  EXPECT_TRUE(read->audioMuted);
  EXPECT_FALSE(read->videoMuted);
  EXPECT_EQ(read->receiving, sent.receiving);

  read = ReadPeerState(R"({"audioMuted":"yes","videoMuted":1,"receiving":[1,"2",-3,4294967296,null,[5],6]})");
  ASSERT_TRUE(read);
  EXPECT_FALSE(read->audioMuted);
  EXPECT_FALSE(read->videoMuted);
  EXPECT_EQ(read->receiving, (std::vector<quelvo::rtc::uid_t>{1, 6}));
  for (const char* junk : {"", "[1,2]", "not json", "{\"receiving\":", "\"text\""})
    EXPECT_FALSE(ReadPeerState(junk)) << junk;
}

}  // namespace
