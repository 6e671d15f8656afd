// Calls on a bad link: two live engines through a real channel server in a private network namespace
// (server/netns), with the link impaired by iptables or capped by tc inside it. Asserts that the repair
// mechanisms and the send rate work, with generous bounds; the figures are loss_bench's and
// rate_bench's. Not run under the sanitizers.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "engine/live_helpers.h"
#include "integration/participant.h"
#include "support/link_delay.h"
#include "support/live_server_test.h"
#include "support/rate_cap.h"

namespace {

using testing_support::Participant;
using testing_support::WaitFor;

// Drops every packet the rule's match takes in the namespace until the object ends (or end()).
class Dropped {
 public:
  explicit Dropped(std::string match) : rule_(std::move(match) + " -j DROP") {
    ok_ = std::system(("iptables -A INPUT " + rule_).c_str()) == 0;
  }
  ~Dropped() { end(); }
  Dropped(const Dropped&) = delete;
  Dropped& operator=(const Dropped&) = delete;
  bool ok() const { return ok_; }
  void end() {
    if (ok_) std::system(("iptables -D INPUT " + rule_).c_str());
    ok_ = false;
  }

 private:
  std::string rule_;
  bool ok_ = false;
};

// Every number the log gives where pattern has (\d+), in order.
std::vector<long long> Numbers(const std::string& log, const std::string& pattern) {
  std::regex numbered(pattern);
  std::vector<long long> numbers;
  for (std::sregex_iterator it(log.begin(), log.end(), numbered), end; it != end; ++it)
    numbers.push_back(std::stoll((*it)[1]));
  return numbers;
}

// The largest count that the log reports before `what` (e.g. "came in time").
long long Largest(const std::string& log, const std::string& what) {
  std::vector<long long> counts = Numbers(log, "(\\d+) " + what);
  return counts.empty() ? 0 : *std::max_element(counts.begin(), counts.end());
}

class ImpairmentTest : public testing_support::LiveServerTest {
 protected:
  void SetUp() override {
    LiveServerTest::SetUp();
    if (IsSkipped()) return;
    ASSERT_TRUE(delay_.ok()) << "iptables with NFQUEUE is needed for the link's round trip";
  }
  void TearDown() override {
    std::system("iptables -F INPUT");
    testing_support::CapRate(testing_support::CapDirection::None);
  }

  testing_support::LinkDelay delay_;
};

// Whether the sender's log last told its pictures' ends sent twice.
bool CopiesOn(const std::string& log) {
  std::size_t on = log.rfind("the last packet of each picture sent twice"),
              off = log.rfind("the last packet of each picture sent once");
  return on != std::string::npos && (off == std::string::npos || off < on);
}

// The receiver is in the room before the sender publishes: it subscribes when the server announces
// the sender.

TEST_F(ImpairmentTest, UnderFivePercentLossLostVideoIsResentOrRebuiltAndThePictureKeepsMoving) {
  Participant sender, receiver;
  receiver.join("lossy", 302);
  sender.join("lossy", 301);
  ASSERT_TRUE(receiver.events.waitFor("decoded 301 640x480", 1, 15000));
  auto view = receiver.watch(301);
  // The link goes bad once the call has settled: two seconds of pictures.
  ASSERT_TRUE(WaitFor([&] { return view->count() >= 30; }, 15000));
  // 5 % of every UDP packet delivered in the namespace: both legs of every stream.
  Dropped lossy("-p udp -m statistic --mode random --probability 0.05");
  ASSERT_TRUE(lossy.ok()) << "iptables is needed (scripts/setup installs it)";

  EXPECT_TRUE(WaitFor([&] { return Largest(receiver.log(), "came in time") > 0; }, 30000))
      << "no lost video packet was resent in time:\n"
      << receiver.log();
  EXPECT_GT(Largest(receiver.log(), "resends asked"), 0);
  // What the resends cannot repair, a key frame does: two seconds with nothing getting through lose
  // more than the server keeps for resends, and the receiver's request for a key frame reaches the
  // sender's encoder, which sends one. (The server asks for key frames of its own only as a receiver
  // joins, long before.)
  std::size_t logBeforeCut = sender.log().size();
  {
    Dropped cut("-p udp");
    ASSERT_TRUE(cut.ok());
    std::this_thread::sleep_for(std::chrono::seconds(2));
  }
  EXPECT_TRUE(WaitFor(
      [&] { return !Numbers(sender.log().substr(logBeforeCut), "(\\d+) key frames asked for, [1-9]").empty(); }, 20000))
      << "no key frame was asked for and sent after the loss:\n"
      << sender.log() << "\nthe receiver's log:\n"
      << receiver.log();
  EXPECT_TRUE(CopiesOn(sender.log())) << "a lossy uplink does not get the pictures' ends twice:\n" << sender.log();
  EXPECT_NE(receiver.log().find("sound offered with in-band redundancy"), std::string::npos)
      << "the room does not offer Opus's redundancy";
  int shown = view->count();
  ASSERT_TRUE(WaitFor([&] { return view->count() >= shown + 50; }, 10000))
      << "the picture stalled: " << view->count() - shown << " pictures in 10 s";

  // A clean link again: the copies stop a while later, and they did go out.
  lossy.end();
  EXPECT_TRUE(WaitFor([&] { return !CopiesOn(sender.log()); }, 30000)) << sender.log();
  std::vector<long long> copies = Numbers(sender.log(), "sent once \\((\\d+) copies went out\\)");
  EXPECT_TRUE(!copies.empty() && copies.back() > 0) << sender.log();
}

// What a cut leaves behind, for both kinds of cut below: nobody left, and the picture moves again
// (or never stopped).
struct Cut {
  const char* what;
  std::string match;  // the packets dropped
  int seconds;
  bool mediaFlowsOn;  // the picture keeps moving while the cut lasts
};

TEST_F(ImpairmentTest, AfterACutEveryoneIsStillThereAndThePictureMoves) {
  std::string port = server.url().substr(server.url().rfind(':') + 1);
  port = port.substr(0, port.find('/'));
  const Cut cuts[] = {
      // Longer than the keepalive's answer may take: the connection is given up and the session claimed,
      // by a connection begun while the cut still lasts.
      {"signalling only", "-p tcp -m multiport --ports " + port, 16, true},
      {"every packet", "", 16, false},
  };
  quelvo::rtc::uid_t uid = 320;
  for (const Cut& cut : cuts) {
    SCOPED_TRACE(cut.what);
    Participant sender, receiver;
    std::string channel = "cut-" + std::to_string(uid);
    quelvo::rtc::uid_t senderUid = ++uid, receiverUid = ++uid;
    receiver.join(channel.c_str(), receiverUid);
    sender.join(channel.c_str(), senderUid);
    ASSERT_TRUE(receiver.events.waitFor("decoded " + std::to_string(senderUid), 1, 15000));
    auto view = receiver.watch(senderUid);
    ASSERT_TRUE(WaitFor([&] { return view->count() >= 30; }, 15000));

    Dropped blocked(cut.match);
    ASSERT_TRUE(blocked.ok()) << "iptables is needed (scripts/setup installs it)";
    int before = view->count();
    std::this_thread::sleep_for(std::chrono::seconds(cut.seconds));  // the cut itself, not a wait for an event
    int during = view->count() - before;
    blocked.end();
    auto restored = std::chrono::steady_clock::now();
    if (cut.mediaFlowsOn) {
      EXPECT_GE(during, cut.seconds * 5) << "the picture stalled while the signalling was cut";
    }

    int shown = view->count();
    EXPECT_TRUE(WaitFor([&] { return view->count() >= shown + 15; }, 20000)) << "the picture does not move again";
    std::printf("%s cut for %d s: %d pictures shown during it; moving again %.1f s after it ended\n", cut.what,
                cut.seconds, during,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - restored).count());
    EXPECT_TRUE(receiver.events.waitFor("rejoin", 1, 30000) && sender.events.waitFor("rejoin", 1, 30000))
        << "the connection given up, the sessions are claimed back:\n"
        << receiver.log();
    for (Participant* p : {&sender, &receiver})
      EXPECT_EQ(p->events.count("userOffline"), 0) << "nobody left:\n" << p->log();
    EXPECT_EQ(sender.send("after the cut"), 0);
    EXPECT_TRUE(receiver.events.waitFor("stream " + std::to_string(senderUid) + " after the cut", 1, 10000))
        << sender.log();
    EXPECT_TRUE(sender.events.waitFor("streamSettled", 1, 10000));
    EXPECT_EQ(sender.events.count("streamError"), 0) << "a text after the cut reached everyone and says so";
  }
}

// The sender's video targets, in the order its log tells them.
std::vector<long long> Targets(const std::string& log) { return Numbers(log, "video at (\\d+) kbps"); }

TEST_F(ImpairmentTest, OnACappedLinkTheSenderSlowsDownAndTheRateComesBackWhenTheCapLifts) {
  ASSERT_TRUE(testing_support::AddCappedAddress());
  testing_support::Grain grain;  // outlives the sender, whose camera it grains
  // The sender's engine takes its media address as it starts.
  std::string ownAddress = std::getenv("QUELVO_ICE_ADDRESS");
  setenv("QUELVO_ICE_ADDRESS", testing_support::kCappedAddress, 1);
  Participant sender;
  setenv("QUELVO_ICE_ADDRESS", ownAddress.c_str(), 1);
  sender.media()->registerVideoFrameObserver(&grain);
  Participant receiver;
  receiver.join("capped", 342);
  sender.join("capped", 341);
  ASSERT_TRUE(receiver.events.waitFor("decoded 341 640x480", 1, 15000));
  auto view = receiver.watch(341);
  ASSERT_TRUE(WaitFor([&] { return view->count() >= 30; }, 15000));
  // A clean link runs at the full rate. On a loaded machine the first seconds may be slow to arrive
  // and the rate come down for a while: it must be back at the top before the cap.
  ASSERT_TRUE(WaitFor(
      [&] {
        std::vector<long long> targets = Targets(sender.log());
        return targets.empty() || targets.back() == 512;
      },
      30000))
      << "a clean link keeps the full rate:\n"
      << sender.log();
  std::size_t targetsBeforeCap = Targets(sender.log()).size();

  // The link takes 600 kbit/s; the call sends more (the profile's 512 kbit/s of video, audio, headers).
  ASSERT_TRUE(testing_support::CapRate(testing_support::CapDirection::Uplink))
      << "tc with htb and tbf is needed (the kernel's sch_htb and sch_tbf)";
  EXPECT_TRUE(WaitFor(
      [&] {
        std::vector<long long> targets = Targets(sender.log());
        return targets.size() > targetsBeforeCap &&
               *std::min_element(targets.begin() + static_cast<std::ptrdiff_t>(targetsBeforeCap), targets.end()) <= 450;
      },
      20000))
      << "the sender did not slow down:\n"
      << sender.log();
  EXPECT_FALSE(CopiesOn(sender.log())) << "the pictures' ends go twice into the queue:\n" << sender.log();
  int shown = view->count();
  EXPECT_TRUE(WaitFor([&] { return view->count() >= shown + 30; }, 15000))
      << "the picture stalled: " << view->count() - shown << " pictures in 15 s";

  testing_support::CapRate(testing_support::CapDirection::None);
  EXPECT_TRUE(WaitFor(
      [&] {
        std::vector<long long> targets = Targets(sender.log());
        return !targets.empty() && targets.back() == 512;
      },
      30000))
      << "the rate did not come back:\n"
      << sender.log();
}

}  // namespace
