// When chat texts go out, and who is told they missed one.
#include "live/call/text_queue.h"

#include <gtest/gtest.h>

namespace {

using quelvo::live::TextQueue;
using Users = TextQueue::Users;
using Strings = std::vector<std::string>;
using Uids = std::vector<quelvo::rtc::uid_t>;

// The queue counts time in microseconds. The tests pass every moment in, so none of them has to
// wait.
constexpr std::int64_t kSecond = 1'000'000;

// The texts a delivery sends, in order.
Strings sent(const TextQueue::Delivery& delivery) {
  Strings texts;
  for (const TextQueue::Settled& text : delivery)
    if (text.send) texts.push_back(text.text);
  return texts;
}

// Every user that missed a text, text by text.
Uids missed(const TextQueue::Delivery& delivery) {
  Uids uids;
  for (const TextQueue::Settled& text : delivery) uids.insert(uids.end(), text.missedBy.begin(), text.missedBy.end());
  return uids;
}

// A text needs both: this side able to send, and every listed user ready. Until then flush settles
// nothing and the texts stay queued, so the same two can still go out in order later.
TEST(TextQueueTest, TextsWaitInOrderUntilEveryoneIsReady) {
  TextQueue queue;
  queue.push("one", 0);
  queue.push("two", 0);
  EXPECT_TRUE(sent(queue.flush(false, {{7, true}}, kSecond)).empty()) << "this side cannot send yet";
  queue.sendingFrom(kSecond);
  EXPECT_TRUE(sent(queue.flush(true, {{7, true}, {8, false}}, kSecond)).empty()) << "user 8 is not ready";
  TextQueue::Delivery delivery = queue.flush(true, {{7, true}, {8, true}}, 2 * kSecond);
  EXPECT_EQ(sent(delivery), (Strings{"one", "two"}));
  EXPECT_TRUE(missed(delivery).empty());
  EXPECT_TRUE(sent(queue.flush(true, {}, 3 * kSecond)).empty()) << "each text goes once";
}

// With nobody listed and nobody awaited there is no one to wait for, so the text goes at the very
// moment sending begins.
TEST(TextQueueTest, AloneTheTextGoesAsSoonAsThisSideCanSend) {
  TextQueue queue;
  queue.push("hello", 0);
  queue.sendingFrom(10);
  EXPECT_EQ(sent(queue.flush(true, {}, 10)), (Strings{"hello"}));
}

TEST(TextQueueTest, TimeRunsOutFromWhenThisSideCouldSend) {
  struct Case {
    const char* what;
    bool canSend;
    std::int64_t sendingFrom, now;
    Strings sent;
    Uids missed;
  };
  // The second case opens at 3 s and asks at kWaitUs + 1 s, so only kWaitUs - 2 s have passed;
  // counted from the push at 0, the time would be over. Both limits are inclusive: at exactly
  // kWaitUs the text goes without user 8, and at exactly kUnsentUs it is given up. A text given up
  // is missed by user 7 too, ready or not, since it was never sent.
  const Case cases[] = {
      {"waiting for a user, within the time", true, 0, TextQueue::kWaitUs - 1, {}, {}},
      {"the time counts from the channel opening", true, 3 * kSecond, TextQueue::kWaitUs + kSecond, {}, {}},
      {"a user not ready in time misses it", true, 0, TextQueue::kWaitUs, {"text"}, {8}},
      {"this side never could send: everyone misses it", false, 0, TextQueue::kUnsentUs, {}, {7, 8}},
      {"this side could not send yet, within its time", false, 0, TextQueue::kUnsentUs - 1, {}, {}},
  };
  for (const Case& c : cases) {
    TextQueue queue;
    queue.push("text", 0);
    queue.sendingFrom(c.sendingFrom);
    TextQueue::Delivery delivery = queue.flush(c.canSend, {{7, true}, {8, false}}, c.now);
    EXPECT_EQ(sent(delivery), c.sent) << c.what;
    EXPECT_EQ(missed(delivery), c.missed) << c.what;
  }
}

TEST(TextQueueTest, AfterALostConnectionTheUsersOfTheCallAreAwaited) {
  TextQueue queue;
  // Awaited users hold texts back even when flush is given an empty list, as right after a rejoin.
  queue.await({{7, true}, {8, true}});
  queue.push("while away", 0);
  queue.sendingFrom(kSecond);
  EXPECT_TRUE(sent(queue.flush(true, {}, kSecond)).empty()) << "alone after the rejoin, but 7 and 8 were there";
  queue.userBack(7);
  EXPECT_TRUE(sent(queue.flush(true, {{7, true}}, 2 * kSecond)).empty()) << "8 is not back";
  // Exactly kWaitUs after sending began. User 8 is not in the list passed here and is still told
  // of the miss, because it was awaited.
  TextQueue::Delivery late = queue.flush(true, {{7, true}}, kSecond + TextQueue::kWaitUs);
  EXPECT_EQ(sent(late), (Strings{"while away"}));
  EXPECT_EQ(missed(late), (Uids{8}));
  queue.push("later", kSecond + TextQueue::kWaitUs);
  EXPECT_EQ(sent(queue.flush(true, {{7, true}}, kSecond + TextQueue::kWaitUs)), (Strings{"later"}))
      << "a user not back in time is not waited for again";
}

TEST(TextQueueTest, EndingTheCallReportsEveryWaitingTextAsMissed) {
  TextQueue queue;
  queue.push("a", 0);
  queue.push("b", 0);
  // Readiness does not matter here: user 7 was ready and still misses both texts, as neither is
  // sent. The queue is empty afterwards, so a later flush finds nothing.
  TextQueue::Delivery delivery = queue.dropAll({{7, true}, {8, false}});
  ASSERT_EQ(delivery.size(), 2u) << "each text is settled on its own, in order";
  EXPECT_EQ(delivery[0].text, "a");
  EXPECT_EQ(delivery[1].text, "b");
  EXPECT_TRUE(sent(delivery).empty());
  EXPECT_EQ(delivery[0].missedBy, (Uids{7, 8}));
  EXPECT_EQ(delivery[1].missedBy, (Uids{7, 8}));
  EXPECT_TRUE(sent(queue.flush(true, {}, kSecond)).empty());
}

}  // namespace
