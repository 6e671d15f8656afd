/*
 * Feeds made-up reports of loss, queue and jitter into a ReceiverClaims through told() and checks
 * the one set of figures that take() gives back for an adaptation. Times are passed in by hand, in
 * microseconds, so no clock is involved. take() uses up the loss it returns, while a queue stands
 * until another is told or it grows too old, so the order and times of the calls matter.
 */
#include "live/adapt/receiver_claims.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

using quelvo::live::ReceiverClaims;
using quelvo::live::ReceiverReports;

constexpr std::int64_t kSecond = 1'000'000;
const ReceiverReports kClean{0, 4, 1};
// The highest figures a state can carry, one byte each: 255/256 of loss, 255 steps of 4 ms of
// queue, 255 ms of jitter.
const ReceiverReports kWorst{255.0 / 256, 1020, 255};

TEST(ReceiverClaimsTest, OneReceiverIsFollowedAndItsLossCountsOnce) {
  ReceiverClaims claims;
  claims.told(7, {0.3, 120, 20}, 0);
  ReceiverReports figures = claims.take(kSecond / 2);
  EXPECT_EQ(figures.loss, 0.3);
  EXPECT_EQ(figures.queueMs, 120);
  EXPECT_EQ(figures.jitterRiseMs, 20);
  figures = claims.take(kSecond + kSecond / 2);
  EXPECT_EQ(figures.loss, 0) << "its loss since its previous state was counted already";
  EXPECT_EQ(figures.queueMs, 120) << "its queue stands until it tells another";
  EXPECT_FALSE(claims.take(3 * kSecond).queueMs) << "a claim older than its time tells nothing";
}

TEST(ReceiverClaimsTest, TwoStatesBeforeOneAdaptationCountTheWorstOfBoth) {
  ReceiverClaims claims;
  claims.told(7, {0.2, 50, {}}, 0);
  claims.told(7, {0.1, 80, 9}, kSecond / 4);
  ReceiverReports figures = claims.take(kSecond / 2);
  // Each figure's worst is picked on its own: the loss comes from the first state, the queue and
  // jitter from the second.
  EXPECT_EQ(figures.loss, 0.2);
  EXPECT_EQ(figures.queueMs, 80);
  EXPECT_EQ(figures.jitterRiseMs, 9);
}

TEST(ReceiverClaimsTest, NoOneReceiverMovesTheFiguresAgainstTheOthers) {
  struct Case {
    std::vector<ReceiverReports> told;
    ReceiverReports figures;
  };
  // Each figure is sorted by itself and the lower middle one counts. In the fifth row the queues
  // stand as 0, 0 and 60, so 0 is the result.
  const Case cases[] = {
      {{kWorst, kClean}, kClean},                                          // one of two: the milder counts
      {{kWorst, kClean, kClean}, kClean},                                  // one of three
      {{kWorst, kWorst, kClean}, kWorst},                                  // most of them
      {{{0.1, 100, 10}, {0.2, 200, 20}, {0.3, 300, 30}}, {0.2, 200, 20}},  // the middle one
      {{{0.3, {}, {}}, {0.1, 60, {}}, {0.2, {}, 5}}, {0.2, 0, 0}},         // one that does not tell it sees none
      {{kClean, {0, {}, {}}, kWorst}, {0, 4, 1}},                          // nor does it leave the worst alone
      {{{0.1, {}, {}}, {0.2, {}, {}}}, {0.1, {}, {}}},                     // told by none: nothing
  };
  for (const Case& c : cases) {
    ReceiverClaims claims;
    for (std::uint32_t receiver = 0; receiver < c.told.size(); ++receiver)
      claims.told(receiver + 1, c.told[receiver], 0);
    // Read before take(), at the same time, so looking at the queue must already give the figure
    // that take() returns.
    EXPECT_EQ(claims.queueMs(0), c.figures.queueMs);
    ReceiverReports figures = claims.take(0);
    EXPECT_EQ(figures.loss, c.figures.loss) << c.told.size() << " receivers";
    EXPECT_EQ(figures.queueMs, c.figures.queueMs) << c.told.size() << " receivers";
    EXPECT_EQ(figures.jitterRiseMs, c.figures.jitterRiseMs) << c.told.size() << " receivers";
  }
}

TEST(ReceiverClaimsTest, ReceiversThatTellNothingSeeNothingWrong) {
  ReceiverClaims claims;
  // The silent receiver counts as 0 for each figure, and of two the milder one counts, so even the
  // worst claim yields 0.
  claims.setReceivers(2);  // the one that claims, and a browser
  claims.told(7, kWorst, 0);
  ReceiverReports figures = claims.take(0);
  EXPECT_EQ(figures.loss, 0);
  EXPECT_EQ(figures.queueMs, 0);
  EXPECT_EQ(figures.jitterRiseMs, 0);
  claims.setReceivers(1);
  claims.told(7, kWorst, kSecond);
  EXPECT_EQ(claims.take(kSecond).queueMs, kWorst.queueMs) << "alone, it is followed";
}

}  // namespace
