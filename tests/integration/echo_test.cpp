// Echo: one user's speaker is heard by its own microphone, as on a laptop without headphones. The
// room is modelled in a private sound server: the speaker is a null sink whose monitor reaches the
// microphone's sink through a 40 ms loopback (the air), and the user's own voice is played into that
// sink too. Two live engines in one call through a real channel server (server/netns). Not run under
// the sanitizers (label impairment): the canceller needs sound in real time.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "integration/participant.h"
#include "support/live_server_test.h"
#include "support/pulse_server.h"

namespace {

using testing_support::Participant;
using testing_support::WaitFor;

constexpr double kVoiceHertz = 440;

// How loud one user's sound is as an engine plays it: all of it, and the part at kVoiceHertz, in dB of
// full scale, since the last take.
class Loudness : public quelvo::media::IAudioFrameObserver {
 public:
  struct Levels {
    double all, voice;
  };
  explicit Loudness(unsigned uid) : uid_(uid) {}
  bool onRecordAudioFrame(AudioFrame&) override { return true; }
  bool onPlaybackAudioFrame(AudioFrame&) override { return true; }
  bool onPlaybackAudioFrameBeforeMixing(unsigned uid, AudioFrame& frame) override {
    if (uid != uid_ || frame.bytesPerSample != 2 || frame.samples <= 0) return true;
    const auto* samples = static_cast<const std::int16_t*>(frame.buffer);
    // Goertzel's filter over the frame (the first channel) gives the power at kVoiceHertz.
    double coefficient = 2 * std::cos(2 * M_PI * kVoiceHertz / frame.samplesPerSec);
    double previous = 0, beforePrevious = 0, energy = 0;
    for (int i = 0; i < frame.samples; ++i) {
      double sample = samples[i * frame.channels] / 32768.0;
      energy += sample * sample;
      double next = sample + coefficient * previous - beforePrevious;
      beforePrevious = previous;
      previous = next;
    }
    double voice = previous * previous + beforePrevious * beforePrevious - coefficient * previous * beforePrevious;
    std::lock_guard lock(mutex_);
    energy_ += energy;
    // A full-scale sine's Goertzel power over n samples is (n / 2)^2; its mean square is 1/2.
    voice_ += voice * 2 / frame.samples;
    samples_ += frame.samples;
    return true;
  }
  Levels take() {
    std::lock_guard lock(mutex_);
    auto decibels = [this](double sum) { return 10 * std::log10(std::max(sum / std::max(samples_, 1.0), 1e-12)); };
    Levels levels{decibels(energy_), decibels(voice_)};
    energy_ = voice_ = samples_ = 0;
    return levels;
  }

 private:
  unsigned uid_;
  std::mutex mutex_;
  double energy_ = 0, voice_ = 0, samples_ = 0;
};

// A voice played into a sink of the private sound server while the object lives. It comes in
// syllables (a quarter second of sound, then a pause), as speech does: a noise suppressor takes a
// steady sound for noise.
class Voice {
 public:
  Voice(const std::string& sound, const std::string& sink)
      : pipeline_(gst_parse_launch((sound + " ! volume name=syllable ! pulsesink device=" + sink).c_str(), nullptr)) {
    if (!pipeline_) return;
    gst_element_set_state(pipeline_, GST_STATE_PLAYING);
    speaking_ = std::thread([this] {
      GstElement* syllable = gst_bin_get_by_name(GST_BIN(pipeline_), "syllable");
      for (bool pause = false; !done_; pause = !pause) {
        g_object_set(syllable, "mute", pause, nullptr);
        std::this_thread::sleep_for(std::chrono::milliseconds(pause ? 150 : 250));
      }
      gst_object_unref(syllable);
    });
  }
  ~Voice() {
    done_ = true;
    if (speaking_.joinable()) speaking_.join();
    if (!pipeline_) return;
    gst_element_set_state(pipeline_, GST_STATE_NULL);
    gst_object_unref(pipeline_);
  }
  Voice(const Voice&) = delete;
  Voice& operator=(const Voice&) = delete;
  bool ok() const { return pipeline_ != nullptr; }

 private:
  GstElement* pipeline_;
  std::atomic<bool> done_{false};
  std::thread speaking_;
};

bool Pactl(const std::string& arguments) { return std::system(("pactl " + arguments + " >/dev/null").c_str()) == 0; }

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
