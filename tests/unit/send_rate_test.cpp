// The video's send rate follows what reaches the others: it climbs on a clean link, comes down when a
// queue fills on the way or when loss shows the link is full, and holds under random loss that
// resends repair.
#include "live/adapt/send_rate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

using quelvo::live::ReceiverReports;
using quelvo::live::SendRateController;
using quelvo::live::UplinkReports;

constexpr int kMaxKbps = 512;

// Feeds one second after another, as the server's reports would tell them.
class Uplink {
 public:
  // Packets sent and lost at the server; the video goes out at the target unless sentKbps says else.
  int second(std::int64_t sent, std::int64_t lost = 0, double roundTripMs = 20, ReceiverReports receivers = {},
             double sentKbps = 0, bool downlinkTroubled = false) {
    reports_.expected += sent;
    reports_.lost += lost;
    reports_.roundTripMs = roundTripMs;
    return controller.update(reports_, receivers, sentKbps > 0 ? sentKbps : controller.targetKbps(), downlinkTroubled);
  }
  SendRateController controller{kMaxKbps};

 private:
  UplinkReports reports_;
};

// One second with a queue on the way: as the uplink's round trip shows it, and as a receiver tells it.
const std::function<int(Uplink&, double)> kQueueSigns[] = {
    [](Uplink& link, double queueMs) { return link.second(100, 0, 20 + queueMs); },
    [](Uplink& link, double queueMs) {
      return link.second(100, 0, 20, {0, queueMs, {}});
    },
};

TEST(SendRateTest, AClearLinkSendsAtTheFullRate) {
  Uplink link;
  for (int i = 0; i < 20; ++i) EXPECT_EQ(link.second(100), kMaxKbps) << i;
}

TEST(SendRateTest, EachSignOfAFullLinkCutsTheRateAndNothingElseDoes) {
  struct Case {
    const char* sign;
    std::int64_t lost;
    double roundTripMs;
    ReceiverReports receivers;
    double sentKbps;
    bool downlinkTroubled;  // the video we receive had packets asked for again
    int firstCutKbps;
  };
  const Case cases[] = {
      {"the server lost a fifth", 20, 20, {}, 0, false, 348},              // 85 % of what got through
      {"a receiver lost a fifth", 0, 20, {0.2, {}, {}}, 0, false, 348},    // the server passes on no reports
      {"sent less than the target", 20, 20, {}, 300, false, 204},          // what was sent is what counts
      {"a queue filling on the uplink", 0, 220, {}, 0, false, 435},        // what we receive is clean
      {"an overflowing queue", 1, 220, {}, 0, true, 430},                  // the uplink loses: ours either way
      {"a queue on the way back", 0, 220, {}, 0, true, kMaxKbps},          // a full downlink: not the uplink's
      {"a queue on a receiver's way", 0, 20, {0, 200, {}}, 0, true, 435},  // its downlink: ours to mend
      {"a small queue and a little loss", 1, 60, {0, 30, {}}, 0, false, kMaxKbps},
      {"random loss that resends repair", 5, 20, {0.05, {}, {}}, 0, true, kMaxKbps},
      {"a receiver's jitter rising", 0, 20, {0, 0, 30}, 0, false, kMaxKbps},  // nearing full, not full
  };
  for (const Case& c : cases) {
    Uplink link;
    for (int i = 0; i < 5; ++i) link.second(100);
    EXPECT_EQ(link.second(100, c.lost, c.roundTripMs, c.receivers, c.sentKbps, c.downlinkTroubled), c.firstCutKbps)
        << c.sign;
    // Held for a while: the cut is given time to show in the reports.
    for (int i = 0; i < SendRateController::kSettleSeconds; ++i)
      EXPECT_EQ(link.second(100, c.lost, c.roundTripMs, c.receivers, c.sentKbps, c.downlinkTroubled), c.firstCutKbps)
          << c.sign;
  }
}

TEST(SendRateTest, AQueueOrTheServersLossIsRememberedForAWhileAndOnlyThen) {
  struct Case {
    const char* sign;
    std::int64_t lost;
    double roundTripMs;
    ReceiverReports receivers;
    bool downlinkTroubled;
    bool queued, uplinkLosing;
  };
  const Case cases[] = {
      {"a queue filling on the uplink", 0, 220, {}, false, true, false},
      {"an overflowing queue", 1, 220, {}, true, true, true},
      {"a queue on the way back", 0, 220, {}, true, false, false},
      {"a queue on a receiver's way", 0, 20, {0, 200, {}}, true, true, false},
      {"random loss on the uplink", 5, 20, {}, true, false, true},
      {"random loss on a receiver's way", 0, 20, {0.05, {}, {}}, true, false, false},
  };
  for (const Case& c : cases) {
    Uplink link;
    for (int i = 0; i < 5; ++i) link.second(100);
    auto state = [&] { return std::make_pair(link.controller.queued(), link.controller.uplinkLosing()); };
    EXPECT_EQ(state(), std::make_pair(false, false)) << c.sign;
    link.second(100, c.lost, c.roundTripMs, c.receivers, 0, c.downlinkTroubled);
    EXPECT_EQ(state(), std::make_pair(c.queued, c.uplinkLosing)) << c.sign;
    // The link clears: what showed is still counted for the seconds after, then no more.
    for (int i = 1; i < SendRateController::kMemorySeconds; ++i) {
      link.second(100);
      EXPECT_EQ(state(), std::make_pair(c.queued, c.uplinkLosing)) << c.sign << ", second " << i;
    }
    link.second(100);
    EXPECT_EQ(state(), std::make_pair(false, false)) << c.sign;
  }
}

TEST(SendRateTest, AQueueThatDrainsAfterACutIsNotCutAgain) {
  for (const auto& queued : kQueueSigns) {
    Uplink link;
    for (int i = 0; i < 5; ++i) queued(link, 0);
    int cut = queued(link, 200);
    ASSERT_LT(cut, kMaxKbps);
    for (int i = 0; i < SendRateController::kSettleSeconds; ++i) queued(link, 200);
    // Still long, but shorter each second: the cut is draining it.
    EXPECT_EQ(queued(link, 150), cut);
    EXPECT_EQ(queued(link, 100), cut);
    // A queue that stops shrinking while still long fills again.
    EXPECT_LT(queued(link, 100), cut);
  }
}

TEST(SendRateTest, AfterAQueuesCutTheRateClimbsBackSlowly) {
  for (const auto& queued : kQueueSigns) {
    Uplink link;
    for (int i = 0; i < 5; ++i) queued(link, 0);
    int cut = queued(link, 200);
    ASSERT_EQ(cut, 435);
    for (int i = 0; i < SendRateController::kSettleSeconds; ++i) queued(link, 0);
    // Near the rate that filled the link: a fiftieth of the top a second, not an eighth more.
    EXPECT_EQ(queued(link, 0), cut + 10);
    EXPECT_EQ(queued(link, 0), cut + 20);
  }
}

TEST(SendRateTest, CutsInARowClimbBackSlowlyNearTheRateThatFilledTheLink) {
  for (const auto& queued : kQueueSigns) {
    Uplink link;
    for (int i = 0; i < 5; ++i) queued(link, 0);
    ASSERT_EQ(queued(link, 200), 435);
    for (int i = 0; i < SendRateController::kSettleSeconds; ++i) queued(link, 200);
    int again = queued(link, 200);
    ASSERT_LT(again, 435) << "a queue that did not drain is cut again";
    for (int i = 0; i < SendRateController::kSettleSeconds; ++i) queued(link, 0);
    // A tenth above the rate the second cut started from, and still near the first's, which filled
    // the link.
    int rate = queued(link, 0);
    while (rate <= 1.1 * 435) rate = queued(link, 0);
    EXPECT_NEAR(queued(link, 0), rate + 10, 1);
  }
}

TEST(SendRateTest, AReceiversRisingJitterHoldsTheClimbUntilItCalms) {
  Uplink link;
  for (int i = 0; i < 5; ++i) link.second(100, 0, 20, {0, 0, 0});
  int cut = link.second(100, 0, 20, {0, 200, 0});
  for (int i = 0; i < SendRateController::kSettleSeconds; ++i) link.second(100, 0, 20, {0, 0, 0});
  int held = link.second(100, 0, 20, {0, 0, 0});
  ASSERT_GT(held, cut) << "a calm link climbs";
  EXPECT_EQ(link.second(100, 0, 20, {0, 0, SendRateController::kRisingJitterMs + 4}), held);
  EXPECT_EQ(link.second(100), held) << "a second without a state keeps the jitter last told";
  EXPECT_GT(link.second(100, 0, 20, {0, 0, 1}), held);
}

TEST(SendRateTest, AReceiversFillingQueueIsAnsweredAtOnceUnlessACutSettles) {
  Uplink link;
  for (int i = 0; i < 5; ++i) link.second(100, 0, 20, {0, 0, {}});
  EXPECT_FALSE(link.controller.answersAtOnce(SendRateController::kReceiverQueueMs)) << "not over the bound";
  EXPECT_TRUE(link.controller.answersAtOnce(200));
  link.second(100, 0, 20, {0, 200, {}});
  EXPECT_FALSE(link.controller.answersAtOnce(200)) << "the cut it made settles";
  for (int i = 0; i < SendRateController::kSettleSeconds; ++i) link.second(100, 0, 20, {0, 200, {}});
  EXPECT_FALSE(link.controller.answersAtOnce(150)) << "draining since it was last told";
  EXPECT_TRUE(link.controller.answersAtOnce(200));
}

TEST(SendRateTest, ReceiversAreSummedUpByTheWorstOfWhatEachTold) {
  ReceiverReports worst;
  worst.add({0.05, 30, {}});
  worst.add({0.01, {}, 12});
  worst.add({0.02, 10, 3});
  EXPECT_EQ(worst.loss, 0.05);
  EXPECT_EQ(worst.queueMs, 30);
  EXPECT_EQ(worst.jitterRiseMs, 12);
  ReceiverReports none;
  none.add({});
  EXPECT_FALSE(none.queueMs) << "a receiver that tells no queue tells nothing of it";
}

TEST(SendRateTest, ASecondWithoutAStateKeepsWhatTheReceiverLastTold) {
  Uplink link;
  for (int i = 0; i < 5; ++i) link.second(100, 0, 20, {0, 0, {}});
  int cut = link.second(100, 0, 20, {0, 200, {}});
  ASSERT_LT(cut, kMaxKbps);
  // No news is neither a queue again nor a sign that it emptied.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(link.second(100), cut) << i;
  EXPECT_GT(link.second(100, 0, 20, {0, 0, {}}), cut);
}

// A link of a given capacity, roughly: sending above it fills the queue on the way (a longer round
// trip) and loses what does not fit.
int SecondOn(Uplink& link, int capacityKbps) {
  int target = link.controller.targetKbps();
  if (target <= capacityKbps) return link.second(100);
  double excess = static_cast<double>(target - capacityKbps) / target;
  return link.second(100, static_cast<std::int64_t>(excess * 100), 20 + 200);
}

TEST(SendRateTest, UnderACapTheRateStaysNearItAndClimbsBackWithin15SecondsWhenItLifts) {
  Uplink link;
  for (int i = 0; i < 5; ++i) SecondOn(link, 1000);
  constexpr int kCap = 300;
  int highest = 0, lowest = kMaxKbps;
  for (int i = 0; i < 60; ++i) {
    int target = SecondOn(link, kCap);
    if (i < 10) continue;  // coming down
    highest = std::max(highest, target);
    lowest = std::min(lowest, target);
  }
  EXPECT_LE(highest, kCap * 1.1) << "over the cap only briefly, and not by much";
  EXPECT_GE(lowest, kCap * 0.6) << "not far below it either";

  int seconds = 0;
  while (link.controller.targetKbps() < kMaxKbps && seconds < 60) {
    SecondOn(link, 1000);
    ++seconds;
  }
  EXPECT_LE(seconds, 15);
  EXPECT_EQ(link.controller.targetKbps(), kMaxKbps) << "never above the profile's rate";
}

TEST(SendRateTest, ALinkFullForLongBringsTheRateToItsFloor) {
  Uplink link;
  for (int i = 0; i < 60; ++i) link.second(100, 30, 300);
  EXPECT_EQ(link.controller.targetKbps(), link.controller.minKbps());
  EXPECT_GE(link.controller.minKbps(), 50);
}

TEST(SendRateTest, TheQueueIsMeasuredFromTheLowestRecentRoundTrip) {
  // A long route is no queue: the same 250 ms from the start keeps the full rate.
  Uplink far;
  for (int i = 0; i < 10; ++i) EXPECT_EQ(far.second(100, 0, 250), kMaxKbps) << i;
  // No report since the last second (the counts did not move) tells nothing about loss.
  Uplink quiet;
  for (int i = 0; i < 10; ++i) EXPECT_EQ(quiet.second(0, 0, 20), kMaxKbps) << i;
}

}  // namespace
