// Sound for the tests of live calls: how loud a sound is, in all and at one tone, as an engine plays
// one user's stream or as a sound server's sink plays it; a voice played into a sink; the sound
// server's own command (pactl), for devices made by a test.
#pragma once

#include <gst/app/gstappsink.h>
#include <gst/gst.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "quelvo/media.h"

namespace testing_support {

// The loudness of what was added since the last take: all of it, and the part at one tone, in dB of
// full scale.
class ToneMeter {
 public:
  struct Levels {
    double all, voice;
  };
  explicit ToneMeter(double toneHertz = 440) : toneHertz_(toneHertz) {}

  // One frame of 16-bit samples (the first channel counts).
  void add(const std::int16_t* samples, int frames, int channels, int rate) {
    if (frames <= 0 || channels <= 0 || rate <= 0) return;
    // Goertzel's filter over the frame gives the power at the tone.
    double coefficient = 2 * std::cos(2 * M_PI * toneHertz_ / rate);
    double previous = 0, beforePrevious = 0, energy = 0;
    for (int i = 0; i < frames; ++i) {
      double sample = samples[i * channels] / 32768.0;
      energy += sample * sample;
      double next = sample + coefficient * previous - beforePrevious;
      beforePrevious = previous;
      previous = next;
    }
    double voice = previous * previous + beforePrevious * beforePrevious - coefficient * previous * beforePrevious;
    std::lock_guard lock(mutex_);
    energy_ += energy;
    // A full-scale sine's Goertzel power over n samples is (n / 2)^2; its mean square is 1/2.
    voice_ += voice * 2 / frames;
    samples_ += frames;
  }
  Levels take() {
    std::lock_guard lock(mutex_);
    auto decibels = [this](double sum) { return 10 * std::log10(std::max(sum / std::max(samples_, 1.0), 1e-12)); };
    Levels levels{decibels(energy_), decibels(voice_)};
    energy_ = voice_ = samples_ = 0;
    return levels;
  }

 private:
  double toneHertz_;
  std::mutex mutex_;
  double energy_ = 0, voice_ = 0, samples_ = 0;
};

// How loud one user's sound is as an engine plays it.
class Loudness : public quelvo::media::IAudioFrameObserver, public ToneMeter {
 public:
  explicit Loudness(unsigned uid, double toneHertz = 440) : ToneMeter(toneHertz), uid_(uid) {}
  bool onRecordAudioFrame(AudioFrame&) override { return true; }
  bool onPlaybackAudioFrame(AudioFrame&) override { return true; }
  bool onPlaybackAudioFrameBeforeMixing(unsigned uid, AudioFrame& frame) override {
    if (uid == uid_ && frame.bytesPerSample == 2)
      add(static_cast<const std::int16_t*>(frame.buffer), frame.samples, frame.channels, frame.samplesPerSec);
    return true;
  }

 private:
  unsigned uid_;
};

// A pipeline that plays while the object lives.
class PlayingPipeline {
 public:
  explicit PlayingPipeline(const std::string& description) : pipeline_(gst_parse_launch(description.c_str(), nullptr)) {
    if (pipeline_) gst_element_set_state(pipeline_, GST_STATE_PLAYING);
  }
  ~PlayingPipeline() {
    if (!pipeline_) return;
    gst_element_set_state(pipeline_, GST_STATE_NULL);
    gst_object_unref(pipeline_);
  }
  PlayingPipeline(const PlayingPipeline&) = delete;
  PlayingPipeline& operator=(const PlayingPipeline&) = delete;
  bool ok() const { return pipeline_ != nullptr; }
  // The element of that name (a new reference), or null.
  GstElement* element(const char* name) const {
    return pipeline_ ? gst_bin_get_by_name(GST_BIN(pipeline_), name) : nullptr;
  }

 private:
  GstElement* pipeline_;
};

// How loud a sink of the sound server plays, heard at its monitor while the object lives.
class SinkLoudness : public ToneMeter {
 public:
  SinkLoudness(const std::string& sink, double toneHertz = 440)
      : ToneMeter(toneHertz),
        pipeline_("pulsesrc device=" + sink +
                  ".monitor ! audioconvert ! audio/x-raw,format=S16LE,rate=48000,channels=1 "
                  "! appsink name=heard emit-signals=true sync=false") {
    if (GstElement* heard = pipeline_.element("heard")) {
      g_signal_connect(heard, "new-sample", G_CALLBACK(OnSample), this);
      gst_object_unref(heard);
    }
  }
  bool ok() const { return pipeline_.ok(); }

 private:
  static GstFlowReturn OnSample(GstAppSink* sink, gpointer self) {
    GstSample* sample = gst_app_sink_pull_sample(sink);
    if (!sample) return GST_FLOW_OK;
    GstMapInfo map;
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    if (buffer && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
      static_cast<SinkLoudness*>(self)->add(reinterpret_cast<const std::int16_t*>(map.data),
                                            static_cast<int>(map.size / 2), 1, 48000);
      gst_buffer_unmap(buffer, &map);
    }
    gst_sample_unref(sample);
    return GST_FLOW_OK;
  }

  PlayingPipeline pipeline_;
};

// A voice played into a sink of the sound server while the object lives. It comes in syllables (a
// quarter second of sound, then a pause), as speech does: a noise suppressor takes a steady sound for
// noise.
class Voice {
 public:
  Voice(const std::string& sound, const std::string& sink)
      : pipeline_(sound + " ! volume name=syllable ! pulsesink device=" + sink) {
    if (!pipeline_.ok()) return;
    speaking_ = std::thread([this] {
      GstElement* syllable = pipeline_.element("syllable");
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
  }
  Voice(const Voice&) = delete;
  Voice& operator=(const Voice&) = delete;
  bool ok() const { return pipeline_.ok(); }

 private:
  PlayingPipeline pipeline_;
  std::atomic<bool> done_{false};
  std::thread speaking_;
};

// The sound server's command line (pactl ARGUMENTS); true when it succeeded.
inline bool Pactl(const std::string& arguments) {
  return std::system(("pactl " + arguments + " >/dev/null").c_str()) == 0;
}

}  // namespace testing_support
