// One remote user's media as the channel server relays it: the server offers, this side answers, and
// the video is decoded into frames while the audio is decoded and played on the playback device.
// Also receives the user's data channel messages. Control-thread methods unless said otherwise.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "live/adapt/jitter_tuner.h"
#include "live/gst/audio_tap.h"
#include "live/webrtc/webrtc_peer.h"
#include "quelvo/media.h"

namespace quelvo::live {

class Subscriber {
 public:
  struct Handlers {
    // On a streaming thread: a decoded picture, writable.
    std::function<void(media::IVideoFrameObserver::VideoFrame& frame)> video;
    // On a streaming thread: decoded audio before it is played.
    AudioTap audio;
    WebRtcPeer::DataChannelHandlers channel;
    WebRtcPeer::CandidateHandler candidate;
    WebRtcPeer::ErrorHandler error;
  };

  Subscriber(ControlLoop& loop, sdk::EngineLog& log, const std::string& name)
      : log_(log), name_(name), jitter_(log, name), peer_(loop, log, name) {}

  // Answers the server's offer; answer(sdp) follows ("" when none could be made). speaker is taken over;
  // gain: how loud the user plays (1: as received).
  bool start(const std::string& offer, const std::string& iceAddress, GstElement* speaker, double gain, bool muted,
             Handlers handlers, WebRtcPeer::SdpHandler answer);
  void stop();
  WebRtcPeer& peer() { return peer_; }
  // The mid of the video in the server's offer ("" when it has none): what pausing it names.
  const std::string& videoMid() const { return videoMid_; }

  void setPlayback(double gain, bool muted);
  // Moves the playback to another device (taken over).
  void setSpeaker(GstElement* speaker);
  // Any thread: bytes of video received since the last call.
  std::uint64_t takeReceivedVideoBytes() { return receivedVideoBytes_.exchange(0); }
  // The video packets that came, that were lost for good and that were asked for again since the
  // subscription began, and what its last second on the way was like.
  JitterTuner::ResentStreams resentStreams() { return jitter_.resentStreams(); }
  // Whether packets of its sound or video came in the second before the last retune().
  bool mediaCame() { return jitter_.packetsCame(); }
  // Once a second: sets the jitter buffers' latency from what the last second's packets did.
  void retune() { jitter_.adjust(); }

 private:
  static void OnPadAdded(GstElement* webrtc, GstPad* pad, gpointer self);
  static GstPadProbeReturn TellDecoderLatency(GstPad*, GstPadProbeInfo* info, gpointer);
  static GstPadProbeReturn LeaveVideoLatencyOut(GstPad*, GstPadProbeInfo* info, gpointer);
  static GstFlowReturn OnSample(GstElement* sink, gpointer self);
  static GstPadProbeReturn CountVideo(GstPad*, GstPadProbeInfo* info, gpointer self);
  static void OnNewTransceiver(GstElement* webrtc, GObject* transceiver, gpointer self);
  void addBranch(GstPad* pad, bool video);

  sdk::EngineLog& log_;
  std::string name_;
  JitterTuner jitter_;            // before the peer: its pipeline, which calls the tuner, goes first
  std::vector<bool> videoLines_;  // of the server's offer
  std::string videoMid_;
  WebRtcPeer peer_;
  Handlers handlers_;
  std::mutex speakerMutex_;
  GstElement* speaker_ = nullptr;  // until the audio branch takes it
  bool audioPlaying_ = false;      // the pipeline has its audio branch
  std::atomic<double> gain_{1.0};
  std::atomic<bool> muted_{false};
  std::atomic<std::uint64_t> receivedVideoBytes_{0};
  std::vector<std::uint8_t> frame_;  // the video streaming thread's
};

}  // namespace quelvo::live
