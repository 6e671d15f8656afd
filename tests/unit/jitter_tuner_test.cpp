// The receive latency follows the link: small when it is clean, room for jitter, and room for a
// retransmission to come back while packets are being lost, for a while after the last loss.
#include "live/adapt/jitter_tuner.h"

#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <utility>

#include "engine/live_helpers.h"
#include "support/rtp_packet.h"
#include "support/wait_bound.h"

namespace {

using quelvo::live::AskForLostPackets;
using quelvo::live::CountsSince;
using quelvo::live::JitterCounts;
using quelvo::live::JitterRise;
using quelvo::live::LatencyController;
using quelvo::live::ResendSwitch;
using quelvo::live::TakeCountsSince;
using testing_support::RtpPacket;
using testing_support::WaitFor;

// The room one resend takes after a round trip of rttMs.
constexpr int Resend(int rttMs) {
  // The sum is exact, while the controller answers in steps of ten: it can be added to the floor
  // as it stands only where the total lands on a step, as with a 50 ms round trip.
  return rttMs + LatencyController::kReportIntervalMs + LatencyController::kResendMarginMs;
}

// Feeds one second after another: each second pushes `pushed` packets and misses `missed`.
class Link {
 public:
  // Packets and losses add up from call to call, so the controller has to work out each second's
  // share itself; jitter and round trip are levels and are replaced. An argument left out is told
  // as 0, not as the value of the second before.
  int second(std::uint64_t pushed, std::uint64_t missed = 0, double jitterMs = 0, double rttMs = 0,
             double queueMs = 0) {
    counts_.pushed += pushed;
    counts_.lost += missed;
    counts_.jitterMs = jitterMs;
    counts_.retransmissionRttMs = rttMs;
    return controller.update(counts_, queueMs);
  }
  // Public because the tests also read what the controller decided besides the latency, and one
  // goes on with update() directly.
  LatencyController controller;

 private:
  JitterCounts counts_;
};

TEST(LatencyControllerTest, AClearLinkKeepsTheLatencyAtItsFloor) {
  Link link;
  for (int i = 0; i < 30; ++i) EXPECT_EQ(link.second(100), LatencyController::kMinMs) << i;
}

// The need is the floor of 40, three times the jitter and, after a loss, the resend's room; it is
// rounded up to a ten and capped. Jitter 5 needs 40 + 15 = 55 and gives 60. The 33 ms round trip
// has its 200 written out, because 40 + Resend(33) would lack the rounding.
TEST(LatencyControllerTest, TheLatencyMakesRoomForWhatTheLinkDoes) {
  struct Case {
    const char* link;
    std::uint64_t missed;
    double jitterMs, rttMs;
    int expectedMs;
  } cases[] = {
      {"jitter only: three times the jitter", 0, 20, 0, 40 + 60},
      {"a loss before any retransmission came back: an assumed near server", 1, 0, 0,
       40 + Resend(LatencyController::kAssumedRttMs)},
      {"a loss with a measured round trip", 1, 0, 50, 40 + Resend(50)},
      {"heavy loss: room for one retransmission still", 10, 0, 50, 40 + Resend(50)},
      {"never beyond the ceiling", 0, 500, 0, LatencyController::kMaxMs},
      {"a whole step: 55 ms needed", 0, 5, 0, 60},
      {"a round trip off the steps", 1, 0, 33, 40 + 160},
  };
  for (const Case& c : cases) {
    // A new link for each case: the room made for one case's loss would otherwise be held into the
    // next.
    Link link;
    EXPECT_EQ(link.second(100, c.missed, c.jitterMs, c.rttMs), c.expectedMs) << c.link;
  }
}

TEST(LatencyControllerTest, TheSoundsBufferStartsAtOnePacketAndMakesRoomOnlyForJitter) {
  // With false the controller serves a buffer that asks for no resends: its floor is 20 and losses
  // do not count. Jitter 10 then gives 20 + 3 * 10 = 50, though ten more packets were lost in that
  // second.
  LatencyController audio(false);
  EXPECT_EQ(audio.latencyMs(), 20) << "before any count";
  EXPECT_EQ(audio.update({100, 10, 0, 0, 0}), 20) << "losses make no room: nothing is resent";
  EXPECT_EQ(audio.update({200, 20, 0, 10, 0}), 20 + 30);
  EXPECT_EQ(LatencyController().latencyMs(), LatencyController::kMinMs) << "the video's floor";
}

TEST(LatencyControllerTest, AfterTheLastLossTheRoomIsKeptForAWhileThenGivenBackSlowly) {
  Link link;
  int raised = link.second(100, 10, 0, 50);
  EXPECT_EQ(raised, 40 + Resend(50));
  // The first step down comes in second `held` after the loss: the loss has to be forgotten, and
  // the lower need then has to last for the settling time. The loop below therefore stops one
  // second short of it.
  int held = LatencyController::kLossMemorySeconds + LatencyController::kSettleSeconds - 1;
  for (int i = 1; i < held; ++i)
    EXPECT_EQ(link.second(100, 0, 0, 50), raised) << "still held " << i << " s after the loss";
  int previous = raised;
  while (previous > LatencyController::kMinMs) {
    int now = link.second(100, 0, 0, 50);
    // The last step may be shorter than the others, since it ends at the floor. One more second
    // after the loop shows that the latency stays there.
    EXPECT_EQ(now, std::max(previous - LatencyController::kShrinkMsPerSecond, LatencyController::kMinMs));
    previous = now;
  }
  EXPECT_EQ(link.second(100), LatencyController::kMinMs);
}

TEST(LatencyControllerTest, ANewLossRaisesTheLatencyAtOnceEvenWhileItComesDown) {
  Link link;
  link.second(100, 10, 0, 50);
  for (int i = 0; i < LatencyController::kLossMemorySeconds + 3; ++i) link.second(100);
  // Rising has no pace and no settling time: a single update brings back the whole room, because a
  // resend that arrives after the latency has run out is of no use.
  EXPECT_EQ(link.second(100, 10, 0, 50), 40 + Resend(50));
}

TEST(LatencyControllerTest, AFullLinkGetsNoResendsAndNoRoomForThem) {
  Link link;
  ASSERT_GT(link.second(100, 10, 0, 50), LatencyController::kMinMs);
  EXPECT_TRUE(link.controller.asksForLostPackets());
  // Packets wait 200 ms on the way and overflow: the room goes at once, only the jitter's is left.
  EXPECT_EQ(link.second(100, 10, 5, 300, 200), LatencyController::kMinMs + 20);
  EXPECT_FALSE(link.controller.asksForLostPackets());
  // Ten more packets are lost here and the round trip is told as 300 ms, yet neither adds room
  // while the link is full: 40 + 3 * 5 = 55, rounded up to 60.
  EXPECT_EQ(link.second(100, 10, 5, 300, 200), LatencyController::kMinMs + 20);
  // Drained: still full while the sender finds its rate again, then lost packets are asked for again,
  // with room only for new losses, and a round trip without the queue's delay (the measured one, an
  // average, still tells 300 ms).
  for (int i = 1; i < LatencyController::kSettleSeconds; ++i) {
    link.second(100, 0, 0, 300, 10);
    EXPECT_FALSE(link.controller.asksForLostPackets()) << i << " s after draining";
  }
  // This is second kSettleSeconds with a short queue, the one in which asking starts again. The
  // losses told while the link was full must not count now, or the latency would jump as soon as
  // resends are back.
  EXPECT_EQ(link.second(100, 0, 0, 300, 10), LatencyController::kMinMs) << "no room for the full link's losses";
  EXPECT_TRUE(link.controller.asksForLostPackets());
  // The room is for a round trip of 60 ms, 50 plus the 10 ms that packets wait now, instead of the
  // 300 ms still told.
  EXPECT_EQ(link.second(100, 1, 0, 300, 10), 40 + Resend(50 + 10));
  LatencyController audio(false);
  audio.update({100, 0, 0, 0, 0}, 0);
  EXPECT_FALSE(audio.asksForLostPackets()) << "a buffer that never asks does not start to";
}

TEST(LatencyControllerTest, AGlanceAtAFullQueueIsAFullLinkThoughTheSecondsLowestIsShort) {
  Link link;
  ASSERT_GT(link.second(100, 10, 5, 50), LatencyController::kMinMs);
  EXPECT_EQ(link.controller.latencyWithoutResendsMs(), LatencyController::kMinMs + 20);
  // Carries the link's totals on by hand, because Link::second passes no glance: 200 and 20 after
  // the 100 and 10 already told make ten new losses. In the calls below, the second argument is
  // the second's lowest queue and the third its longest glance.
  JitterCounts counts{200, 20, 0, 5, 50};
  EXPECT_GT(link.controller.update(counts, 10, LatencyController::kFullQueueMs - 10), LatencyController::kMinMs + 20)
      << "a glance under the bound leaves the room for resends";
  EXPECT_TRUE(link.controller.asksForLostPackets());
  counts.pushed += 100;
  // The lowest queue is still only 10 ms, so the 200 ms glance alone makes the link full. What is
  // left equals latencyWithoutResendsMs() above, 55 rounded up to 60.
  EXPECT_EQ(link.controller.update(counts, 10, 200), LatencyController::kMinMs + 20);
  EXPECT_FALSE(link.controller.asksForLostPackets());
}

// A real jitter buffer, turned off between two adjustments.
TEST(ResendSwitchTest, AGlanceAtAFullQueueTurnsTheResendsAndTheirRoomOffAtOnce) {
  gst_init(nullptr, nullptr);
  // A new element comes with a floating reference; sinking it makes the test its owner, as no bin
  // takes it. The unref at the end matches this.
  auto* buffer = GST_ELEMENT(gst_object_ref_sink(gst_element_factory_make("rtpjitterbuffer", nullptr)));
  ASSERT_NE(buffer, nullptr);
  g_object_set(buffer, "do-retransmission", TRUE, "latency", 400u, nullptr);
  auto state = [&] {
    gboolean resends = FALSE;
    guint latency = 0;
    g_object_get(buffer, "do-retransmission", &resends, "latency", &latency, nullptr);
    return std::make_pair(resends == TRUE, latency);
  };
  {
    ResendSwitch resendSwitch(buffer);
    // set() only notes whether resends are on and which latency is to be used without them; the
    // buffer keeps its 400 ms until a glance goes over the bound.
    resendSwitch.set(true, 60);
    resendSwitch.glanced(LatencyController::kFullQueueMs);
    EXPECT_EQ(state(), std::make_pair(true, 400u)) << "not over the bound";
    resendSwitch.glanced(200);
    EXPECT_EQ(state(), std::make_pair(false, 60u));
    // Stands for a later adjustment of the latency. A second long glance must not put the 60 back
    // over it, so the switch acts once for each time it is told that resends are on.
    g_object_set(buffer, "latency", 100u, nullptr);
    resendSwitch.glanced(200);
    EXPECT_EQ(state(), std::make_pair(false, 100u)) << "once off, the adjustment decides again";
    // Now the switch believes resends are off while the buffer has them on. It goes by what it was
    // last told, not by the buffer's property.
    resendSwitch.set(false, 60);
    g_object_set(buffer, "do-retransmission", TRUE, nullptr);
    resendSwitch.glanced(200);
    EXPECT_TRUE(state().first) << "a buffer that does not resend as the tuner last said is left alone";
  }
  gst_object_unref(buffer);
}

// A real jitter buffer that asks for lost packets, fed one packet per picture at 15 a second.
TEST(AskForLostPacketsTest, APictureLaterThanTheLatencyIsWaitedForNotGivenUp) {
  gst_init(nullptr, nullptr);
  g_autoptr(GError) error = nullptr;
  GstElement* pipeline = gst_parse_launch(
      "appsrc name=in is-live=true format=time do-timestamp=true "
      "caps=application/x-rtp,media=video,clock-rate=90000,encoding-name=VP8,payload=96 "
      "! rtpjitterbuffer name=buffer latency=50 do-lost=true ! appsink name=out sync=false",
      &error);
  ASSERT_NE(pipeline, nullptr) << error->message;
  GstElement* in = gst_bin_get_by_name(GST_BIN(pipeline), "in");
  GstElement* buffer = gst_bin_get_by_name(GST_BIN(pipeline), "buffer");
  GstElement* out = gst_bin_get_by_name(GST_BIN(pipeline), "out");
  // Set before the pipeline plays, so the very first packet is already handled in this mode. With
  // do-lost=true the buffer announces each packet it gives up as an event, which the probe below
  // counts.
  AskForLostPackets(buffer, true);
  // Atomic because the probe runs on a streaming thread while the test reads the count on its own.
  std::atomic<int> givenUp{0};
  g_autoptr(GstPad) bufferOut = gst_element_get_static_pad(buffer, "src");
  gst_pad_add_probe(
      bufferOut, GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM,
      [](GstPad*, GstPadProbeInfo* info, gpointer data) {
        const GstStructure* what = gst_event_get_structure(GST_PAD_PROBE_INFO_EVENT(info));
        if (what && gst_structure_has_name(what, "GstRTPPacketLost")) ++*static_cast<std::atomic<int>*>(data);
        return GST_PAD_PROBE_OK;
      },
      &givenUp, nullptr);
  ASSERT_NE(gst_element_set_state(pipeline, GST_STATE_PLAYING), GST_STATE_CHANGE_FAILURE);

  constexpr int kPictures = 12, kPausedBefore = 8;
  for (int i = 0; i < kPictures; ++i) {
    // The sender pauses once for 300 ms, six times the latency.
    std::this_thread::sleep_for(std::chrono::milliseconds(i == kPausedBefore ? 366 : 66));
    // The sequence numbers have no gap, and the RTP time moves on by 6000 ticks of the 90 kHz
    // clock, a fifteenth of a second, even across the pause. To the buffer the ninth picture is
    // thus late, not missing.
    GstBuffer* packet = RtpPacket({0x1234, 96, static_cast<guint16>(100 + i), static_cast<guint32>(6000 * i), true});
    ASSERT_EQ(gst_app_src_push_buffer(GST_APP_SRC(in), packet), GST_FLOW_OK);
  }
  int received = 0;
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(testing_support::WaitBoundMs(5000));
  // Each pull waits at most 100 ms, so the loop ends soon after the last picture and otherwise
  // looks at the deadline again.
  while (received < kPictures && std::chrono::steady_clock::now() < until)
    if (GstSample* sample = gst_app_sink_try_pull_sample(GST_APP_SINK(out), 100 * GST_MSECOND)) {
      gst_sample_unref(sample);
      ++received;
    }
  EXPECT_EQ(received, kPictures) << "the late picture and those after it come out";
  EXPECT_EQ(givenUp, 0) << "a picture that has not come yet is not lost";
  // Stopping comes first: it ends the streaming threads, which use givenUp on this stack. The
  // three named elements were returned with references of their own, so each is released besides
  // the pipeline.
  gst_element_set_state(pipeline, GST_STATE_NULL);
  gst_object_unref(in);
  gst_object_unref(buffer);
  gst_object_unref(out);
  gst_object_unref(pipeline);
}

TEST(LatencyControllerTest, AWobblingJitterLeavesTheLatencyAlone) {
  // The sound's buffer needs 20 ms and three times the jitter: 29 to 31 ms here, about a step.
  const double jitters[] = {3.6, 3.0, 2.9, 3.4, 3.1, 3.7, 3.0, 3.35, 2.95, 3.5};
  LatencyController audio(false);
  int changes = 0, latency = audio.latencyMs();
  for (int second = 0; second < 60; ++second) {
    // The first jitter, 3.6, needs 20 + 10.8 = 30.8 and so gives 40. Later at most two seconds in
    // a row need 30 or less, too short a calm to lower it. The ULL keeps the product unsigned, as
    // the braces allow no narrowing.
    int now = audio.update({100ULL * (second + 1), 0, 0, jitters[second % 10], 0});
    changes += now != latency;
    latency = now;
  }
  EXPECT_EQ(latency, 40);
  EXPECT_EQ(changes, 1) << "up once, to the step above what the jitter needed";
  // The last wobbling second had jitter 3.5, which needs 30.5 and so still 40; the calm is
  // therefore counted from the first update here.
  for (int second = 0; second < LatencyController::kSettleSeconds - 1; ++second)
    EXPECT_EQ(audio.update({10'000, 0, 0, 0, 0}), 40) << "a calm second or two changes nothing";
  EXPECT_EQ(audio.update({10'000, 0, 0, 0, 0}), 20) << "settled calm: down by its pace";
}

TEST(LatencyControllerTest, ResendsThatNeverComeInTimeAreAFullLinkToo) {
  // The second's shortest wait is short: the queue overflows only at its bursts, and the resends
  // wait behind them and come too late.
  LatencyController futile;
  // Ten resends were asked for and none is known to have come in time. The queue of 10 ms would
  // not make the link full, so this alone takes the room away and leaves 55 rounded up to 60.
  EXPECT_EQ(futile.update({60, 1, 10, 5, 50, 0, 4}, 10), LatencyController::kMinMs + 20) << "no room for resends";
  EXPECT_FALSE(futile.asksForLostPackets());
  struct Case {
    const char* link;
    JitterCounts counts;
    bool full;
  } cases[] = {
      {"resends lost for good", {60, 5, 10, 0, 50, 0, 0}, true},
      {"random loss on a link with room: most resends come in time", {60, 5, 10, 0, 50, 8, 5}, false},
      {"a few asked prove nothing", {60, 9, LatencyController::kFutileResends - 1, 0, 50, 0, 9}, false},
      {"the server's own repairs come as plain packets, in time", {60, 1, 10, 0, 50, 0, 1}, false},
  };
  for (const Case& c : cases) {
    // A new controller takes its first counts whole, as the difference from zero, so each row is
    // one second by itself.
    LatencyController controller;
    controller.update(c.counts, 10);
    EXPECT_EQ(controller.asksForLostPackets(), !c.full) << c.link;
  }
}

TEST(LatencyControllerTest, CountsThatStartAgainAreNoLoss) {
  LatencyController controller;
  controller.update({1000, 50, 50, 0, 0});
  // Repeating the same totals means seconds without news, enough of them for the room made by the
  // first 50 losses to be given back. The lower totals that follow must then be taken as a new
  // start, not as a difference from the old ones.
  for (int i = 0; i < 40; ++i) controller.update({1000, 50, 50, 0, 0});
  EXPECT_EQ(controller.update({10, 0, 0, 0, 0}), LatencyController::kMinMs) << "a restarted buffer's counts are lower";
}

// What a receiver tells of a user's video each second: the share lost for good since it last told,
// and whether anything went wrong.
TEST(CountsSinceTest, TheShareLostAndTheTroubleAreTheSecondsOwn) {
  // The share is of all packets due, those that came and those lost: 30 came and 10 were lost, so
  // 10 / 40 = 0.25. In the last row the totals fell, so the new ones count whole and give the same
  // share.
  struct Case {
    const char* what;
    JitterCounts told, now;
    double lostShare;
    bool troubled;
  };
  const Case cases[] = {
      {"nothing came", {}, {}, 0, false},
      {"all came", {100, 0, 0}, {200, 0, 0}, 0, false},
      {"one in four lost", {100, 0, 0}, {130, 10, 0}, 0.25, true},
      {"resends asked for, nothing lost", {100, 0, 2}, {200, 0, 3}, 0, true},
      {"the counts started again: a new subscription", {500, 40, 9}, {30, 10, 0}, 0.25, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A copy, because the call overwrites its second argument with the counts just told; the
    // second call below relies on that.
    JitterCounts told = c.told;
    CountsSince since = TakeCountsSince(c.now, told);
    EXPECT_DOUBLE_EQ(since.lostShare, c.lostShare);
    EXPECT_EQ(since.troubled, c.troubled);
    EXPECT_EQ(told.pushed, c.now.pushed) << "what is told becomes the counts now";
    EXPECT_FALSE(TakeCountsSince(c.now, told).troubled) << "told twice";
  }
}

TEST(JitterRiseTest, AJitterRisesAboveTheCalmestOfTheLastMinute) {
  JitterRise rise;
  EXPECT_EQ(rise.update(0), 0) << "no packets yet: nothing to measure from";
  EXPECT_EQ(rise.update(6), 0) << "a link's own jitter is its calm level";
  EXPECT_EQ(rise.update(4), 0);
  // Measured from the 4 told just before, the lowest so far: 20 - 4 = 16.
  EXPECT_EQ(rise.update(20), 16);
  EXPECT_EQ(rise.update(0), 0) << "a second with no packets";
  // Fills the whole window with 20, which pushes out the 4 and makes 20 the calm level.
  for (std::size_t i = 0; i < JitterRise::kWindowSeconds; ++i) rise.update(20);
  EXPECT_EQ(rise.update(20), 0) << "a jitter that stayed a minute is the link's own";
}

}  // namespace
