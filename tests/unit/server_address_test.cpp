/*
 * Compares whole results for splitting a comma-separated address list and for putting a room into
 * a URL's query, so the order of entries and of parameters counts.
 */
#include "live/signalling/server_address.h"

#include <gtest/gtest.h>

namespace {

using quelvo::live::ServerList;
using quelvo::live::WithRoom;

TEST(ServerListTest, AddressesComeInTheirOrderWithoutBlanksOrEmptyEntries) {
  EXPECT_EQ(ServerList("wss://a.example:443"), (std::vector<std::string>{"wss://a.example:443"}));
  EXPECT_EQ(ServerList(" wss://a.example , ,wss://b.example,\t"),
            (std::vector<std::string>{"wss://a.example", "wss://b.example"}));
  EXPECT_TRUE(ServerList(" , ").empty());
  EXPECT_TRUE(ServerList("").empty());
}

TEST(WithRoomTest, TheRoomIsAskedForInTheQuery) {
  // An earlier room is dropped and the new one goes last, so ?room=qv-other&x=1 becomes
  // ?x=1&room=qv-1f. Only the exact key matches: roomy=1 stays, while a bare room without a value
  // is replaced.
  const std::pair<const char*, const char*> cases[] = {
      {"ws://127.0.0.1:8188", "ws://127.0.0.1:8188/?room=qv-1f"},
      {"wss://calls.example/janus", "wss://calls.example/janus?room=qv-1f"},
      {"wss://calls.example/?room=qv-other&x=1", "wss://calls.example/?x=1&room=qv-1f"},
      {"wss://calls.example/?roomy=1&room", "wss://calls.example/?roomy=1&room=qv-1f"},
      {"ws://[::1]:8188/", "ws://[::1]:8188/?room=qv-1f"},
  };
  for (const auto& [url, asked] : cases) EXPECT_EQ(WithRoom(url, "qv-1f"), asked) << url;
  EXPECT_EQ(WithRoom("wss://calls.example/", ""), "wss://calls.example/") << "no room, nothing asked";
  // Text that is no URL must come back unchanged.
  EXPECT_EQ(WithRoom("not a url", "qv-1f"), "not a url");
  EXPECT_EQ(WithRoom("ws://127.0.0.1/", "a b&c"), "ws://127.0.0.1/?room=a%20b%26c") << "escaped";
}

}  // namespace
