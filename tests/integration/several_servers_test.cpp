// Calls spread over three channel servers behind two proxies (server/proxy) that share where each
// room is, all in the test's own network namespace: every user of a channel meets on one server,
// channels spread over the servers, and a call whose server fails moves whole to another and stays
// there when the failed server is back.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/live_helpers.h"
#include "integration/participant.h"
#include "live/call/channel_room.h"
#include "support/janus_server.h"
#include "support/room_client.h"
#include "support/server_pool.h"
#include "support/wait_bound.h"

namespace {

using namespace quelvo;
using testing_support::JanusServer;
using testing_support::Participant;
using testing_support::RoomClient;
using testing_support::WaitBoundMs;
using testing_support::WaitFor;
using Clock = std::chrono::steady_clock;

class SeveralServersTest : public testing::Test {
 protected:
  void SetUp() override {
    if (JanusServer::IceAddress().empty()) GTEST_SKIP() << "not inside a private network namespace (server/netns)";
    ASSERT_TRUE(pool.start()) << "the servers or the proxies did not start";
    setenv("QUELVO_SERVER_CA", pool.certificate().authority().c_str(), 1);
  }
  void TearDown() override { unsetenv("QUELVO_SERVER_CA"); }

  // A participant whose engine reaches the servers through these addresses.
  static std::unique_ptr<Participant> Through(const std::string& addresses) {
    setenv("QUELVO_SERVER", addresses.c_str(), 1);
    return std::make_unique<Participant>();
  }
  // Waits for both to see each other's video (for the times-th time).
  static void Meet(Participant& a, rtc::uid_t aUid, Participant& b, rtc::uid_t bUid, int times = 1) {
    EXPECT_TRUE(a.events.waitFor("decoded " + std::to_string(bUid) + " 640x480", times, WaitBoundMs(20000)));
    EXPECT_TRUE(b.events.waitFor("decoded " + std::to_string(aUid) + " 640x480", times, WaitBoundMs(20000)));
  }
  static std::string RoomOf(const std::string& channel) { return live::RoomForChannel("test-app", channel).room; }

  RoomClient Client(int proxy) { return RoomClient(pool.proxy(proxy).url(), pool.certificate().authority()); }

  testing_support::ServerPool pool{3, 2};
};

TEST_F(SeveralServersTest, ChannelsSpreadOverTheServersAndEachLivesOnOne) {
  std::map<int, int> perServer;
  for (int i = 0; i < 24; ++i) {
    std::string room = RoomOf("spread-" + std::to_string(i));
    ASSERT_EQ(Client(0).create(room, "pin"), 0) << room;
    std::vector<int> holding = pool.holding(room);
    ASSERT_EQ(holding.size(), 1u) << room << " is on " << holding.size() << " servers";
    ++perServer[holding[0]];
    EXPECT_EQ(Client(1).exists(room), 1) << "the other proxy sends " << room << " to another server";
  }
  for (int i = 0; i < pool.servers(); ++i) EXPECT_GE(perServer[i], 4) << "server " << i + 1 << " of 24 channels";
  std::printf("24 channels over three servers: %d, %d, %d\n", perServer[0], perServer[1], perServer[2]);
}

TEST_F(SeveralServersTest, OnlyEncryptedConnectionsAskingForAChannelsRoomGetIn) {
  std::string room = RoomOf("refused");
  // The join's request asks for no room: the proxy cannot place it.
  EXPECT_EQ(RoomClient(pool.proxy(0).url() + "/?room=", pool.certificate().authority()).exists(""), -1);
  EXPECT_EQ(RoomClient("ws://127.0.0.1:8443").exists(room), -1) << "plain WebSocket to the proxy";
  EXPECT_EQ(Client(0).exists(room), 0) << "the right way in works";
  // The servers listen on this machine alone (the proxies'): not on the namespace's other address.
  const std::string outside = JanusServer::IceAddress();
  for (int i = 0; i < pool.servers(); ++i)
    EXPECT_FALSE(testing_support::LocalPortAccepts(pool.server(i).port(), outside.c_str())) << "server " << i + 1;
  EXPECT_TRUE(testing_support::LocalPortAccepts(pool.server(0).port())) << "the check itself reaches a server";
}

TEST_F(SeveralServersTest, ACallMovesWholeToAnotherServerWhenItsServerFailsAndStaysThereWhenItIsBack) {
  const std::string room = RoomOf("failover");
  // a's first address takes no connection: it joins through the next.
  auto a = Through("wss://127.0.0.1:8445, " + pool.proxy(0).url());
  auto b = Through(pool.proxy(0).url());
  a->join("failover", 51);
  b->join("failover", 52);
  Meet(*a, 51, *b, 52);
  std::vector<int> holding = pool.holding(room);
  ASSERT_EQ(holding.size(), 1u) << "both users of the channel meet on one server";
  const int failed = holding[0];

  Clock::time_point killed = Clock::now();
  pool.server(failed).stop(SIGKILL);
  ASSERT_TRUE(a->events.waitFor("connectionLost", 1, WaitBoundMs(15000)));
  EXPECT_EQ(a->send("written while its server was gone"), 0);
  EXPECT_TRUE(a->events.waitFor("rejoin failover 51", 1, WaitBoundMs(30000)));
  EXPECT_TRUE(b->events.waitFor("rejoin failover 52", 1, WaitBoundMs(30000)));
  Meet(*a, 51, *b, 52, 2);
  std::printf("video both ways again %.1f s after the call's server was killed\n",
              std::chrono::duration<double>(Clock::now() - killed).count());
  holding = pool.holding(room);
  ASSERT_EQ(holding.size(), 1u) << "the call came back on one server";
  const int taken = holding[0];
  EXPECT_NE(taken, failed);
  EXPECT_TRUE(b->events.waitFor("stream 51 written while its server was gone", 1, WaitBoundMs(15000)))
      << "kept, then delivered";

  // Back, the failed server leaves the call where it is: a user joining later finds it there, even
  // through the other proxy, which learnt where the call went from the first (its own hashing would
  // send the room to the server that came back).
  ASSERT_TRUE(pool.server(failed).start());
  ASSERT_TRUE(WaitFor([&] { return pool.seenUp(failed); }, WaitBoundMs(15000)))
      << "the proxies never saw the server back";
  auto c = Through(pool.proxy(1).url());
  c->join("failover", 53);
  Meet(*a, 51, *c, 53);
  EXPECT_EQ(pool.holding(room), std::vector<int>{taken});
  // and it takes new channels.
  int onRevived = 0;
  for (int i = 0; i < 12; ++i) {
    std::string other = RoomOf("after-" + std::to_string(i));
    ASSERT_EQ(Client(0).create(other, "pin"), 0);
    if (pool.holding(other) == std::vector<int>{failed}) ++onRevived;
  }
  EXPECT_GT(onRevived, 0) << "no new channel went to the server that came back";
}

}  // namespace
