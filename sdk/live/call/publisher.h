// What the local user sends into the channel: the captured video (pushed in frame by frame, after the
// capture observer), the microphone, and the data channel for chat texts and the user's state.
// VP8 and Opus over one webrtcbin. Control-thread methods unless said otherwise.
#pragma once

#include <gst/app/gstappsrc.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "live/call/webrtc_peer.h"
#include "live/media/audio_tap.h"
#include "quelvo/media.h"

namespace quelvo::live {

class Publisher {
 public:
  struct Settings {
    int width, height, fps, bitrateKbps;
    GstElement* microphone;  // taken over
    int microphoneVolume;    // 0 to 255
    bool audioMuted, videoSent;
    std::string iceAddress;
  };

  Publisher(ControlLoop& loop, sdk::EngineLog& log) : peer_(loop, log, "publisher") {}

  // Starts the pipeline; offer(sdp) follows with the description to publish ("" when none came).
  bool start(const Settings& settings, AudioTap recorded, WebRtcPeer::ChannelHandlers channel,
             WebRtcPeer::CandidateHandler onCandidate, WebRtcPeer::SdpHandler offer, WebRtcPeer::ErrorHandler onError);
  void stop();
  bool running() const { return peer_.webrtc() != nullptr; }
  WebRtcPeer& peer() { return peer_; }

  // Any thread: one captured frame to send (nothing while the camera is muted).
  void pushVideo(const media::IVideoFrameObserver::VideoFrame& frame);
  void setAudioMuted(bool muted);
  void setVideoSent(bool sent) { videoSent_ = sent; }
  void setMicrophoneVolume(int volume);
  // Moves the sending to another microphone (taken over) without a new negotiation.
  bool setMicrophone(GstElement* microphone);

  // Any thread: what went out since the last call.
  std::uint64_t takeSentVideoBytes() { return sentVideoBytes_.exchange(0); }
  int takeSentFrames() { return sentFrames_.exchange(0); }

 private:
  static void OnNegotiationNeeded(GstElement*, gpointer self);
  void prepareTransceivers();
  static GstPadProbeReturn CountVideo(GstPad*, GstPadProbeInfo* info, gpointer self);

  WebRtcPeer peer_;
  std::atomic<GstAppSrc*> video_{nullptr};
  std::atomic<bool> videoSent_{true};
  std::atomic<std::uint64_t> sentVideoBytes_{0};
  std::atomic<int> sentFrames_{0};
  WebRtcPeer::SdpHandler offer_;
  int width_ = 0, height_ = 0;
};

}  // namespace quelvo::live
