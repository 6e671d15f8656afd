// Lip sync: how far apart a user's sound and picture reach the other side. The sender flashes its
// picture white and starts a beep in its microphone's sound at the same moment, every 2 s; the
// receiver notes when the white picture is shown and when the beep is played, heard where it is
// played (the monitor of its speaker, a null sink of a private sound server). Prints, over the
// flashes, the beep's lead or lag on the picture and each one's delay from the sender. Runs inside a
// private network namespace:
//   server/netns build/bench/lipsync_bench [seconds]
#include <gst/app/gstappsink.h>
#include <gst/gst.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/steady_clock.h"
#include "local_server.h"
#include "measure.h"
#include "stamped_pair.h"
#include "support/sound_server.h"

namespace {

using namespace quelvo;

constexpr unsigned kSender = 301, kReceiver = 302;
constexpr std::int64_t kFlashEveryUs = 2'000'000, kBeepUs = 100'000;

// The sender's side: the flash drawn into the captured picture, and the beep written into the sound
// from the first microphone frame after it.
class Flasher : public media::IVideoFrameObserver, public media::IAudioFrameObserver {
 public:
  bool onCaptureVideoFrame(VideoFrame& frame) override {
    std::int64_t now = sdk::SteadyMicroseconds();
    bool flash = now - lastFlashUs_ >= kFlashEveryUs;
    if (flash) {
      lastFlashUs_ = now;
      beepFromUs_ = now;
      std::lock_guard lock(mutex_);
      flashes_.push_back(now);
    }
    // White while flashing, dark otherwise, so that the receiver tells them apart at a glance.
    for (int row = 0; row < frame.height; ++row)
      std::fill_n(static_cast<std::uint8_t*>(frame.yBuffer) + row * frame.yStride, frame.width, flash ? 235 : 16);
    return true;
  }
  bool onRenderVideoFrame(unsigned, VideoFrame&) override { return true; }
  bool onRecordAudioFrame(AudioFrame& frame) override {
    std::int64_t from = beepFromUs_.load(), now = sdk::SteadyMicroseconds();
    auto* samples = static_cast<std::int16_t*>(frame.buffer);
    if (from > 0 && beepStartUs_ < from) beepStartUs_ = now;  // a new beep starts with this frame
    bool beeping = from > 0 && now - beepStartUs_ < kBeepUs;
    for (int i = 0; i < frame.samples * frame.channels; ++i, ++phase_)
      samples[i] =
          beeping ? static_cast<std::int16_t>(16000 * std::sin(2 * M_PI * 1000 * phase_ / frame.samplesPerSec)) : 0;
    return true;
  }
  bool onPlaybackAudioFrame(AudioFrame&) override { return true; }
  bool onPlaybackAudioFrameBeforeMixing(unsigned, AudioFrame&) override { return true; }
  std::vector<std::int64_t> flashes() {
    std::lock_guard lock(mutex_);
    return flashes_;
  }

 private:
  std::int64_t lastFlashUs_ = 0;
  std::atomic<std::int64_t> beepFromUs_{0};
  std::int64_t beepStartUs_ = 0;
  long long phase_ = 0;
  std::mutex mutex_;
  std::vector<std::int64_t> flashes_;
};

// The receiver's side: when a white picture follows a dark one.
class FlashWatcher : public media::IVideoFrameObserver {
 public:
  bool onCaptureVideoFrame(VideoFrame&) override { return true; }
  bool onRenderVideoFrame(unsigned uid, VideoFrame& frame) override {
    if (uid != kSender) return true;
    const auto* centre = static_cast<const std::uint8_t*>(frame.yBuffer) + frame.height / 2 * frame.yStride;
    bool white = centre[frame.width / 2] > 128;
    if (white && !white_) {
      std::lock_guard lock(mutex_);
      shown_.push_back(sdk::SteadyMicroseconds());
    }
    white_ = white;
    return true;
  }
  std::vector<std::int64_t> shown() {
    std::lock_guard lock(mutex_);
    return shown_;
  }

 private:
  bool white_ = false;
  std::mutex mutex_;
  std::vector<std::int64_t> shown_;
};

// When a beep starts where a sink plays it: its monitor, in time stamps of the steady clock.
class BeepListener {
 public:
  explicit BeepListener(const std::string& sink)
      : pipeline_(gst_parse_launch(("pulsesrc device=" + sink +
                                    ".monitor ! audio/x-raw,format=S16LE,rate=48000,channels=1 "
                                    "! appsink name=heard emit-signals=true sync=false")
                                       .c_str(),
                                   nullptr)) {
    GstElement* heard = gst_bin_get_by_name(GST_BIN(pipeline_), "heard");
    g_signal_connect(heard, "new-sample", G_CALLBACK(OnSample), this);
    gst_object_unref(heard);
    // The monotonic system clock, as the steady clock: the times compare with the pictures'.
    GstClock* clock = gst_system_clock_obtain();
    gst_pipeline_use_clock(GST_PIPELINE(pipeline_), clock);
    gst_object_unref(clock);
    gst_element_set_state(pipeline_, GST_STATE_PLAYING);
  }
  ~BeepListener() {
    gst_element_set_state(pipeline_, GST_STATE_NULL);
    gst_object_unref(pipeline_);
  }
  std::vector<std::int64_t> beeps() {
    std::lock_guard lock(mutex_);
    return beeps_;
  }

 private:
  static GstFlowReturn OnSample(GstAppSink* sink, gpointer data) {
    auto* self = static_cast<BeepListener*>(data);
    GstSample* sample = gst_app_sink_pull_sample(sink);
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    GstMapInfo map;
    // The buffer's time stamp is when its first sample was heard, on the pipeline's clock.
    GstClockTime heardAt = gst_element_get_base_time(self->pipeline_) + GST_BUFFER_PTS(buffer);
    if (GST_BUFFER_PTS_IS_VALID(buffer) && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
      const auto* samples = reinterpret_cast<const std::int16_t*>(map.data);
      for (std::size_t i = 0; i < map.size / 2; ++i) {
        std::int64_t atUs = static_cast<std::int64_t>(heardAt / 1000) + static_cast<std::int64_t>(i) * 1000000 / 48000;
        if (std::abs(samples[i]) > 4000) {
          std::lock_guard lock(self->mutex_);
          if (atUs - self->lastLoudUs_ > 500'000) self->beeps_.push_back(atUs);
          self->lastLoudUs_ = atUs;
        }
      }
      gst_buffer_unmap(buffer, &map);
    }
    gst_sample_unref(sample);
    return GST_FLOW_OK;
  }

  GstElement* pipeline_;
  std::mutex mutex_;
  std::int64_t lastLoudUs_ = 0;
  std::vector<std::int64_t> beeps_;
};

rtc::IRtcEngine* Join(unsigned uid, const char* microphone, const char* speaker, rtc::IRtcEngineEventHandler& handler,
                      media::IVideoFrameObserver* video, media::IAudioFrameObserver* audio) {
  return bench::JoinCall("lips", uid, handler, {uid == kSender ? kReceiver : kSender}, [&](rtc::IRtcEngine& engine) {
    void* p = nullptr;
    engine.queryInterface(rtc::QUELVO_IID_AUDIO_DEVICE_MANAGER, &p);
    auto* devices = static_cast<rtc::IAudioDeviceManager*>(p);
    devices->setRecordingDevice(microphone);
    devices->setPlaybackDevice(speaker);
    devices->release();
    bench::WithMedia(engine, [&](media::IMediaEngine& media) {
      media.registerVideoFrameObserver(video);
      if (audio) media.registerAudioFrameObserver(audio);
    });
  });
}

// The event in `events` nearest to `at` within a second, or 0.
std::int64_t Nearest(const std::vector<std::int64_t>& events, std::int64_t at) {
  std::int64_t best = 0;
  for (std::int64_t event : events)
    if (std::llabs(event - at) < 1'000'000 && (!best || std::llabs(event - at) < std::llabs(best - at))) best = event;
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QUELVO_ICE_ADDRESS")) {
    std::fprintf(stderr, "lipsync_bench: run it inside a private network namespace: server/netns %s\n", argv[0]);
    return 2;
  }
  int seconds = argc > 1 ? std::atoi(argv[1]) : 30;
  testing_support::SoundServer sound;
  if (!sound.start()) {
    std::printf("the sound server did not start\n");
    return 1;
  }
  for (const char* sink : {"lips_quiet", "lips_speaker"})
    std::system((std::string("pactl load-module module-null-sink sink_name=") + sink + " >/dev/null").c_str());
  gst_init(nullptr, nullptr);
  bench::LocalServer server;
  if (!server.start()) return 1;

  bench::DecodedCount decoded;
  Flasher flasher;
  FlashWatcher watcher;
  // Each hears only silence: the beep is written into the sender's sound after its microphone.
  rtc::IRtcEngine* sender = Join(kSender, "lips_quiet.monitor", "lips_quiet", decoded, &flasher, &flasher);
  rtc::IRtcEngine* receiver = Join(kReceiver, "lips_quiet.monitor", "lips_speaker", decoded, &watcher, nullptr);
  if (!bench::WaitUntil([&] { return decoded.count >= 2; }, 30)) {
    std::printf("the two users never saw each other\n");
    return 1;
  }
  std::this_thread::sleep_for(std::chrono::seconds(3));  // the call settles
  BeepListener listener("lips_speaker");
  std::int64_t startUs = sdk::SteadyMicroseconds();
  std::this_thread::sleep_for(std::chrono::seconds(seconds));

  std::vector<std::int64_t> shown = watcher.shown(), beeps = listener.beeps();
  std::vector<double> offsets, pictureDelays, soundDelays;
  for (std::int64_t flash : flasher.flashes()) {
    if (flash < startUs) continue;
    std::int64_t picture = Nearest(shown, flash + 500'000), sound = Nearest(beeps, flash + 500'000);
    if (!picture || !sound) continue;
    offsets.push_back(static_cast<double>(sound - picture) / 1000);
    pictureDelays.push_back(static_cast<double>(picture - flash) / 1000);
    soundDelays.push_back(static_cast<double>(sound - flash) / 1000);
  }
  if (offsets.empty()) {
    std::printf("lip sync: no flash was both shown and heard\n");
    return 1;
  }
  std::printf(
      "lip sync over %zu flashes: sound minus picture median %.0f ms (p10 %.0f, p90 %.0f); picture shown "
      "after %.0f ms, sound played after %.0f ms (medians)\n",
      offsets.size(), bench::Percentile(offsets, 0.5), bench::Percentile(offsets, 0.1), bench::Percentile(offsets, 0.9),
      bench::Percentile(pictureDelays, 0.5), bench::Percentile(soundDelays, 0.5));
  receiver->release();
  sender->release();
  return 0;
}
