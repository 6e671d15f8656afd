// What the local user sends into the channel: the captured video (pushed in frame by frame, after the
// capture observer), the microphone, and the data channel for chat texts and the user's state.
// VP8 and Opus over one webrtcbin. Control-thread methods unless said otherwise.
#pragma once

#include <gst/app/gstappsrc.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "live/adapt/picture_end_copies.h"
#include "live/adapt/receiver_claims.h"
#include "live/adapt/send_rate.h"
#include "live/devices/echo_reference.h"
#include "live/gst/audio_tap.h"
#include "live/webrtc/webrtc_peer.h"
#include "quelvo/media.h"

namespace quelvo::live {

class Publisher {
 public:
  struct Settings {
    int width, height, fps, bitrateKbps;
    GstElement* microphone;      // taken over
    GstElement* speakerMonitor;  // hears what the speaker plays; taken over, may be null
    int microphoneVolume;        // 0 to 255
    bool audioMuted, videoSent;
    std::string iceAddress;
  };

  Publisher(ControlLoop& loop, sdk::EngineLog& log)
      : loop_(loop), log_(log), peer_(loop, log, "publisher"), echo_(log, [this] { renewCanceller(); }) {}
  ~Publisher() { stop(); }
  Publisher(const Publisher&) = delete;
  Publisher& operator=(const Publisher&) = delete;

  // Starts the pipeline; offer(sdp) follows with the description to publish ("" when none came).
  bool start(const Settings& settings, AudioTap recorded, WebRtcPeer::DataChannelHandlers channel,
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
  // The echo cancelled from now on is what this source (taken over, may be null) hears.
  void setSpeakerMonitor(GstElement* monitor);

  // What a receiver's state message told of our video: its loss, its queue on the way and its jitter.
  // The receivers' queue, when it fills, is answered at once, not at the next regular adaptation.
  void reportReceiver(std::uint32_t receiver, const ReceiverReports& told);
  // How many users receive our video: those that tell nothing count as seeing nothing wrong.
  void setReceivers(std::size_t receivers) { receivers_.setReceivers(receivers); }
  // Video we receive had packets asked for again or lost: a longer round trip may be our downlink's.
  void reportDownlinkTrouble() { downlinkTroubled_ = true; }

  // Any thread: what went out since the last call.
  std::uint64_t takeSentVideoBytes() { return sentVideoBytes_.exchange(0); }
  int takeSentFrames() { return sentFrames_.exchange(0); }

 private:
  static constexpr int kVideoPayloadType = 96;
  static void OnNegotiationNeeded(GstElement*, gpointer self);
  void prepareTransceivers();
  void startAdaptingRate();
  void adaptRate();
  void adaptRepairs();
  void renewCanceller();
  static GstPadProbeReturn CountVideo(GstPad*, GstPadProbeInfo* info, gpointer self);
  static GstPadProbeReturn WatchKeyFrames(GstPad*, GstPadProbeInfo* info, gpointer self);

  ControlLoop& loop_;
  sdk::EngineLog& log_;
  WebRtcPeer peer_;
  EchoReference echo_;
  // The video's target follows what reaches the others, once a second.
  SendRateController rate_{0};
  // Each picture's last packet goes out twice while the uplink loses packets and shows no queue.
  PictureEndCopies copies_{kVideoPayloadType};
  std::atomic<bool> keyFramesHeld_{false};  // requests wait for the next regular key frame
  unsigned rateTimer_ = 0;
  ReceiverClaims receivers_;
  bool downlinkTroubled_ = false;
  std::atomic<std::uint64_t> rateBytes_{0};  // video sent since the last adaptation
  std::int64_t rateCountedUs_ = 0;
  std::atomic<GstAppSrc*> video_{nullptr};
  std::atomic<bool> videoSent_{true};
  std::atomic<std::uint64_t> sentVideoBytes_{0};
  std::atomic<int> sentFrames_{0};
  std::atomic<int> keyFramesAsked_{0}, keyFramesSent_{0};
  WebRtcPeer::SdpHandler offer_;
  int width_ = 0, height_ = 0;
};

}  // namespace quelvo::live
