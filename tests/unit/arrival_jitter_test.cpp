// A received stream's arrival jitter counts the packets that come in order: a packet the server passed
// on late, behind newer ones, is no jitter of the link.
#include "live/adapt/arrival_jitter.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using quelvo::live::ArrivalJitter;

constexpr int kFramesPerSecond = 15, kPacketsPerPicture = 4;
constexpr std::uint32_t kTicksPerPicture = 90000 / kFramesPerSecond;

// A sender of 15 pictures a second, four packets each, sent together; its sequence numbers and RTP
// time start just before they wrap.
class Sender {
 public:
  explicit Sender(ArrivalJitter& jitter) : jitter_(jitter) {}

  // The next picture; transitMs(packet) is how long each of its packets travels.
  template <typename Transit>
  void picture(Transit transitMs) {
    std::int64_t sentUs = picture_ * 1'000'000 / kFramesPerSecond;
    auto rtpTime = static_cast<std::uint32_t>(firstRtpTime_ + picture_ * kTicksPerPicture);
    for (int i = 0; i < kPacketsPerPicture; ++i)
      jitter_.arrived(sentUs + static_cast<std::int64_t>(transitMs(i) * 1000), sequence_++, rtpTime);
    ++picture_;
  }
  void pictures(int count, double transitMs) {
    for (int i = 0; i < count; ++i) picture([&](int) { return transitMs; });
  }
  // The packet sent ago packets before the newest arrives now, lateMs after the newest was sent.
  void repairArrives(int ago, double lateMs) {
    std::int64_t newestSentUs = (picture_ - 1) * 1'000'000 / kFramesPerSecond;
    auto rtpTime =
        static_cast<std::uint32_t>(firstRtpTime_ + (picture_ - 1 - ago / kPacketsPerPicture) * kTicksPerPicture);
    jitter_.arrived(newestSentUs + static_cast<std::int64_t>(lateMs * 1000),
                    static_cast<std::uint16_t>(sequence_ - 1 - ago), rtpTime);
  }
  void startAnew(std::uint16_t sequence, std::uint32_t rtpTime) {
    sequence_ = sequence;
    firstRtpTime_ = rtpTime - static_cast<std::uint32_t>(picture_ * kTicksPerPicture);
  }

 private:
  ArrivalJitter& jitter_;
  std::uint16_t sequence_ = 65500;
  std::uint32_t firstRtpTime_ = 0xffffffffu - 90000;
  std::int64_t picture_ = 0;
};

TEST(ArrivalJitterTest, ASteadyLinkHasNoneWhateverTheWrap) {
  ArrivalJitter jitter;
  Sender sender(jitter);
  sender.pictures(60, 12);
  EXPECT_NEAR(jitter.jitterMs(), 0, 0.01) << "the sequence numbers wrap after 9 pictures, the time after 15";
}

TEST(ArrivalJitterTest, PacketsComingBehindNewerOnesAreLeftOut) {
  ArrivalJitter jitter;
  Sender sender(jitter);
  sender.pictures(15, 12);
  // A tenth of the packets lost on the way to the server, which asks again and passes each on 70 ms
  // after its time, behind the pictures sent since.
  for (int i = 0; i < 40; ++i) {
    sender.pictures(1, 12);
    if (i % 2 == 0) sender.repairArrives(5, 82);
  }
  EXPECT_NEAR(jitter.jitterMs(), 0, 0.01);
}

TEST(ArrivalJitterTest, APictureSpreadOutOnTheWayShows) {
  ArrivalJitter jitter;
  Sender sender(jitter);
  // Each picture's packets arrive 8 ms apart (a queue on a slow link), the next picture's first on time.
  for (int i = 0; i < 30; ++i) sender.picture([](int packet) { return 12.0 + 8 * packet; });
  EXPECT_NEAR(jitter.jitterMs(), 8 * 3.0 / 4 + 24.0 / 4, 1.5) << "three gaps of 8 ms and one of 24 a picture";
}

TEST(ArrivalJitterTest, ASenderThatStartsItsNumbersAnewIsMeasuredAgain) {
  ArrivalJitter jitter;
  Sender sender(jitter);
  sender.pictures(15, 12);
  sender.startAnew(20000, 0x40000000);
  sender.pictures(15, 12);
  EXPECT_NEAR(jitter.jitterMs(), 0, 0.01) << "the new numbers and time line are no jitter";
  for (int i = 0; i < 30; ++i) sender.picture([](int packet) { return 12.0 + 8 * packet; });
  EXPECT_GT(jitter.jitterMs(), 5) << "the new numbers are measured";
}

}  // namespace
