// Calls on a bad link: two live engines through a real channel server in a private network namespace
// (server/netns), with the link impaired by iptables inside it. Asserts that the repair mechanisms
// work, with generous bounds; the figures are loss_bench's. Not run under the sanitizers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>

#include "engine/live_helpers.h"
#include "integration/participant.h"
#include "support/janus_server.h"

namespace {

using testing_support::JanusServer;
using testing_support::Participant;
using testing_support::WaitFor;

// Drops that share of every UDP packet delivered in the namespace: both legs of every stream.
bool DropUdp(double share) {
  std::string rule =
      "iptables -A INPUT -p udp -m statistic --mode random --probability " + std::to_string(share) + " -j DROP";
  return std::system(rule.c_str()) == 0;
}

// The largest count that the log reports before `what` (e.g. "came in time").
long long Largest(const std::string& log, const std::string& what) {
  std::regex counted("(\\d+) " + what);
  long long largest = 0;
  for (std::sregex_iterator it(log.begin(), log.end(), counted), end; it != end; ++it)
    largest = std::max(largest, std::stoll((*it)[1]));
  return largest;
}

class ImpairmentTest : public testing::Test {
 protected:
  void SetUp() override {
    if (JanusServer::IceAddress().empty()) GTEST_SKIP() << "not inside a private network namespace (server/netns)";
    ASSERT_TRUE(server.start()) << "the channel server did not start";
    setenv("QUELVO_SERVER", server.url().c_str(), 1);
  }
  void TearDown() override { std::system("iptables -F INPUT"); }

  JanusServer server;
};

// The receiver is in the room before the sender publishes: it subscribes when the server announces
// the sender.
TEST_F(ImpairmentTest, UnderFivePercentLossLostVideoIsResentAndThePictureKeepsMoving) {
  Participant sender, receiver;
  receiver.join("lossy", 302);
  sender.join("lossy", 301);
  ASSERT_TRUE(receiver.events.waitFor("decoded 301 640x480", 1, 15000));
  auto view = receiver.watch(301);
  // The link goes bad once the call has settled: two seconds of pictures.
  ASSERT_TRUE(WaitFor([&] { return view->count() >= 30; }, 15000));
  ASSERT_TRUE(DropUdp(0.05)) << "iptables is needed (scripts/setup installs it)";

  EXPECT_TRUE(WaitFor([&] { return Largest(receiver.log(), "came in time") > 0; }, 30000))
      << "no lost video packet was resent in time:\n"
      << receiver.log();
  EXPECT_GT(Largest(receiver.log(), "resends asked"), 0);
  int shown = view->count();
  ASSERT_TRUE(WaitFor([&] { return view->count() >= shown + 50; }, 10000))
      << "the picture stalled: " << view->count() - shown << " pictures in 10 s";
}

}  // namespace
