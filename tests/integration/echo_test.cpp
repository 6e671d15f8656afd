// Echo: one user's speaker is heard by its own microphone, as on a laptop without headphones. The
// room is modelled in a private sound server: the speaker is a null sink whose monitor reaches the
// microphone's sink through a 40 ms loopback (the air), and the user's own voice is played into that
// sink too. Two live engines in one call through a real channel server (server/netns). Not run under
// the sanitizers (label impairment): the canceller needs sound in real time.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <thread>

#include "integration/participant.h"
#include "support/live_server_test.h"
#include "support/loudness.h"
#include "support/pulse_server.h"

namespace {

using testing_support::Loudness;
using testing_support::Pactl;
using testing_support::Participant;
using testing_support::Voice;
using testing_support::WaitFor;

class EchoTest : public testing_support::LiveServerTest {
 protected:
  void SetUp() override {
    LiveServerTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(testing_support::PulseServer::Running()) << "no sound server could be started";
    gst_init(nullptr, nullptr);
    for (const char* sink : {"far_voice", "near_speaker", "near_room"})
      ASSERT_TRUE(Pactl(std::string("load-module module-null-sink sink_name=") + sink));
    ASSERT_TRUE(Pactl("load-module module-loopback source=near_speaker.monitor sink=near_room latency_msec=40"));
  }
};

// The far user talks (noise, as varied as speech); the near user's speaker plays it and its microphone
// hears it 40 ms later. What the far user hears back is its own voice's echo, unless cancelled.
TEST_F(EchoTest, TheFarUsersVoiceComesBackCancelledAndTheNearVoiceStaysWhileBothTalk) {
  std::optional<Voice> farVoice;
  farVoice.emplace("audiotestsrc is-live=true wave=pink-noise volume=0.3", "far_voice");
  ASSERT_TRUE(farVoice->ok());
  Loudness backAtFar(2), playedNear(1);
  Participant far, near;
  ASSERT_EQ(far.useAudioDevice(true, "far_voice.monitor"), 0);
  ASSERT_EQ(near.useAudioDevice(true, "near_room.monitor"), 0);
  ASSERT_EQ(near.useAudioDevice(false, "near_speaker"), 0);
  ASSERT_EQ(far.media()->registerAudioFrameObserver(&backAtFar), 0);
  ASSERT_EQ(near.media()->registerAudioFrameObserver(&playedNear), 0);
  far.join("echo", 1);
  near.join("echo", 2);
  ASSERT_TRUE(WaitFor([&] { return playedNear.take().all > -40; }, 20000))
      << "the near user never played the far voice";

  // The canceller finds the echo's delay within seconds; the bound is generous: 20 windows of 2 s.
  double attenuation = 0;
  for (int window = 0; window < 20 && attenuation < 20; ++window) {
    backAtFar.take();
    playedNear.take();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    attenuation = playedNear.take().all - backAtFar.take().all;
    std::printf("echo: after %d s the far voice is played %.0f dB louder than its echo heard back\n", 2 * (window + 1),
                attenuation);
  }
  EXPECT_GE(attenuation, 20) << "the echo came back too loud\n" << near.log();

  // Both talk at once, then the near voice alone, then both again: the near voice (a tone) must come
  // through about as loud while both talk as alone. The gain control moves for seconds after each
  // change: every level waits 2 s, then takes 4 s, and the two talks bracket the one alone.
  auto nearLevel = [&] {
    backAtFar.take();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    backAtFar.take();
    std::this_thread::sleep_for(std::chrono::seconds(4));
    return backAtFar.take().voice;
  };
  Voice nearVoice("audiotestsrc is-live=true freq=440 volume=0.1", "near_room");
  ASSERT_TRUE(nearVoice.ok());
  double before = nearLevel();
  farVoice.reset();
  double alone = nearLevel();
  farVoice.emplace("audiotestsrc is-live=true wave=pink-noise volume=0.3", "far_voice");
  ASSERT_TRUE(farVoice->ok());
  double after = nearLevel();
  double together = (before + after) / 2;
  std::printf("echo: near voice %.1f dB alone, %.1f and %.1f dB while both talk\n", alone, before, after);
  EXPECT_GT(alone, -40) << "the near voice never reached the far user";
  EXPECT_LE(alone - together, 6) << "the near voice lost more than 6 dB while both talked";
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  testing::AddGlobalTestEnvironment(new testing_support::PulseServer());
  return RUN_ALL_TESTS();
}
