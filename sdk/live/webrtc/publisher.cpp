#include "live/webrtc/publisher.h"

#include "quelvo/no_throw.h"

#define GST_USE_UNSTABLE_API
#include <gst/video/video.h>
#include <gst/webrtc/webrtc.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "common/steady_clock.h"
#include "live/adapt/send_rate.h"
#include "live/devices/echo_reference.h"
#include "live/gst/element_swap.h"
#include "live/gst/i420_sample.h"
#include "live/gst/volume_gain.h"
#include "live/webrtc/uplink_reports.h"

namespace quelvo::live {
namespace {

constexpr int kKeyFrameSeconds = 2;
constexpr unsigned kRateIntervalMs = 1000;

}  // namespace

bool Publisher::start(const Settings& settings, AudioTap recorded, WebRtcPeer::DataChannelHandlers channel,
                      WebRtcPeer::CandidateHandler onCandidate, WebRtcPeer::SdpHandler offer,
                      WebRtcPeer::ErrorHandler onError) {
  stop();
  echo_.follow(settings.speakerMonitor, loop_.context());
  // Low-delay VP8 for a live call: real-time deadline, constant bit rate, resilient to lost packets,
  // key frames at most three times the size of an average frame (a larger one is a burst that a slow
  // link drops), and a rate buffer of a second at most, so that a cut of the target holds within a
  // second (the default six let the encoder overshoot a cut for seconds). The microphone's sound
  // loses the echo of what the speaker plays, its noise and its swings in level; the canceller finds
  // the echo's delay itself (the reference comes from another pipeline, the sound server's). Opus
  // adds redundancy for the packet before, so that a lost one can be rebuilt; that redundancy takes
  // its speech coder, three times the work of its music one, so the coder runs at complexity 5 of 10
  // (1.4 % of a core instead of 2.3 %).
  std::string description =
      "webrtcbin name=webrtc bundle-policy=max-bundle "
      "appsrc name=video is-live=true format=time do-timestamp=true "
      "! queue max-size-buffers=2 leaky=downstream "
      "! vp8enc name=encoder deadline=1 cpu-used=8 threads=1 end-usage=cbr error-resilient=1 "
      "max-intra-bitrate=300 buffer-size=1000 buffer-initial-size=500 buffer-optimal-size=600 overshoot=15 "
      "! rtpvp8pay name=videopay pt=" +
      std::to_string(kVideoPayloadType) +
      " ! application/x-rtp,media=video,encoding-name=VP8,payload=" + std::to_string(kVideoPayloadType) +
      ",clock-rate=90000 ! webrtc. "
      "audioconvert name=capture ! audioresample ! capsfilter name=voice caps=\"" +
      std::string(kVoiceCaps) +
      "\" "
      "volume name=gain ! valve name=mute ! opusenc inband-fec=true packet-loss-percentage=10 complexity=5 "
      "! rtpopuspay pt=111 "
      "! application/x-rtp,media=audio,encoding-name=OPUS,payload=111,clock-rate=48000,useinbandfec=(string)1 "
      "! webrtc.";
  g_autoptr(GError) error = nullptr;
  GstElement* pipeline = gst_parse_launch(description.c_str(), &error);
  if (!pipeline) {
    gst_object_unref(gst_object_ref_sink(settings.microphone));
    echo_.stop();
    return false;
  }
  GstBin* bin = GST_BIN(pipeline);
  copies_.follow(pipeline);
  copies_.setOn(false);
  keyFramesHeld_ = false;
  g_autoptr(GstElement) convert = gst_bin_get_by_name(bin, "capture");
  g_autoptr(GstElement) voice = gst_bin_get_by_name(bin, "voice");
  g_autoptr(GstElement) gain = gst_bin_get_by_name(bin, "gain");
  GstElement* canceller = echo_.createCanceller();
  gst_object_set_name(GST_OBJECT(settings.microphone), "microphone");
  gst_bin_add(bin, settings.microphone);
  if (canceller) {
    gst_object_set_name(GST_OBJECT(canceller), "canceller");
    gst_bin_add(bin, canceller);
  }
  if (!canceller || !gst_element_link(settings.microphone, convert) ||
      !gst_element_link_many(voice, canceller, gain, nullptr)) {
    gst_object_unref(pipeline);
    echo_.stop();
    return false;
  }

  g_autoptr(GstElement) encoder = gst_bin_get_by_name(bin, "encoder");
  // A key frame at least every two seconds, whatever the frame rate: a receiver that lost one is
  // back soon even when its request for a new one is lost too.
  g_object_set(encoder, "target-bitrate", settings.bitrateKbps * 1000, "keyframe-max-dist",
               std::max(settings.fps, 1) * kKeyFrameSeconds, nullptr);
  // Key frames asked for by receivers (through the server) and key frames sent, told each second;
  // requests held back while the link is full (see adaptRepairs).
  g_autoptr(GstPad) encoded = gst_element_get_static_pad(encoder, "src");
  gst_pad_add_probe(encoded,
                    static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_EVENT_UPSTREAM | GST_PAD_PROBE_TYPE_BUFFER),
                    WatchKeyFrames, this, nullptr);
  g_autoptr(GstElement) source = gst_bin_get_by_name(bin, "video");
  g_autoptr(GstCaps) caps = I420Caps(settings.width, settings.height, settings.fps);
  g_object_set(source, "caps", caps, "max-buffers", G_GUINT64_CONSTANT(2), "block", FALSE, nullptr);
  width_ = settings.width;
  height_ = settings.height;
  g_object_set(gain, "volume", VolumeGain(settings.microphoneVolume), nullptr);
  g_autoptr(GstPad) gainOut = gst_element_get_static_pad(gain, "src");
  AddAudioTap(gainOut, std::move(recorded));
  g_autoptr(GstElement) valve = gst_bin_get_by_name(bin, "mute");
  g_object_set(valve, "drop", settings.audioMuted, nullptr);
  g_autoptr(GstElement) pay = gst_bin_get_by_name(bin, "videopay");
  g_autoptr(GstPad) payOut = gst_element_get_static_pad(pay, "src");
  gst_pad_add_probe(payOut, static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_BUFFER_LIST),
                    CountVideo, this, nullptr);
  videoSent_ = settings.videoSent;
  offer_ = std::move(offer);

  bool started = peer_.start(
      pipeline, settings.iceAddress, std::move(channel),
      [this] {
        prepareTransceivers();
        g_signal_connect(peer_.webrtc(), "on-negotiation-needed", G_CALLBACK(OnNegotiationNeeded), this);
        peer_.openDataChannel("quelvo");
      },
      std::move(onCandidate), std::move(onError));
  if (!started) {
    echo_.stop();
    return false;
  }
  video_ = GST_APP_SRC(gst_bin_get_by_name(bin, "video"));
  rate_ = SendRateController(settings.bitrateKbps);
  rateCountedUs_ = sdk::SteadyMicroseconds();
  startAdaptingRate();
  return true;
}

void Publisher::startAdaptingRate() {
  rateTimer_ = loop_.every(kRateIntervalMs, [this] {
    adaptRate();
    return true;
  });
}

void Publisher::reportReceiver(std::uint32_t receiver, const ReceiverReports& told) {
  std::int64_t now = sdk::SteadyMicroseconds();
  receivers_.told(receiver, told, now);
  // A full link's queue grows by the second: waiting up to a second for the next adaptation let
  // it overflow. The regular ones go on a second after this one.
  std::optional<double> queueMs = receivers_.queueMs(now);
  if (!rateTimer_ || !told.queueMs || !queueMs || !rate_.answersAtOnce(*queueMs)) return;
  loop_.cancel(rateTimer_);
  startAdaptingRate();
  adaptRate();
}

void Publisher::stop() {
  if (rateTimer_) loop_.cancel(rateTimer_);
  rateTimer_ = 0;
  GstAppSrc* video = video_.exchange(nullptr);
  // The handlers connected here carry this publisher, not its peer: the peer cannot find them.
  if (peer_.webrtc()) g_signal_handlers_disconnect_by_data(peer_.webrtc(), this);
  peer_.stop();
  echo_.stop();
  if (video) gst_object_unref(video);
}

void Publisher::adaptRate() {
  peer_.getStats([this](const GstStructure* stats) {
    if (!stats || !running()) return;
    int before = rate_.targetKbps();
    std::int64_t now = sdk::SteadyMicroseconds();
    double seconds = static_cast<double>(now - rateCountedUs_) / 1e6;
    double sentKbps = seconds > 0 ? static_cast<double>(rateBytes_.exchange(0)) * 8 / 1000 / seconds : 0;
    rateCountedUs_ = now;
    if (int asked = keyFramesAsked_.exchange(0), sent = keyFramesSent_.exchange(0); asked > 0)
      log_.write("publisher: %d key frames asked for, %d sent in the last second", asked, sent);
    UplinkReports uplink = ReadUplinkReports(stats);
    ReceiverReports receivers = receivers_.take(now);
    int target = rate_.update(uplink, receivers, sentKbps, downlinkTroubled_);
    downlinkTroubled_ = false;
    adaptRepairs();
    if (target == before) return;
    g_autoptr(GstElement) encoder = gst_bin_get_by_name(GST_BIN(peer_.pipeline()), "encoder");
    g_object_set(encoder, "target-bitrate", target * 1000, nullptr);
    // What it went by, so that a change can be traced to the uplink or to the receivers.
    auto ms = [](const std::optional<double>& told) { return told ? std::to_string(std::lround(*told)) : "-"; };
    log_.write(
        "publisher: video at %d kbps (was %d; %.0f kbps sent in the last second; round trip %.0f ms; "
        "receivers: loss %.3f, queue %s ms, jitter rise %s ms)",
        target, before, sentKbps, uplink.roundTripMs, receivers.loss, ms(receivers.queueMs).c_str(),
        ms(receivers.jitterRiseMs).c_str());
  });
}

void Publisher::adaptRepairs() {
  // The copies answer random loss on the way to the server. Without loss they would be waste, and on
  // a full link they would only wait in its queue; so would a key frame asked for (three pictures'
  // worth), whose loss in the overflow made the receivers ask for more: they wait for the next
  // regular one.
  keyFramesHeld_ = rate_.queued();
  bool copying = rate_.uplinkLosing() && !rate_.queued();
  if (copying == copies_.on()) return;
  copies_.setOn(copying);
  if (copying)
    log_.write("publisher: the last packet of each picture sent twice (the uplink loses packets)");
  else
    log_.write("publisher: the last packet of each picture sent once (%llu copies went out)",
               static_cast<unsigned long long>(copies_.copiesSent()));
}

void Publisher::pushVideo(const media::IVideoFrameObserver::VideoFrame& frame) {
  GstAppSrc* video = video_.load();
  if (!video || !videoSent_ || frame.width != width_ || frame.height != height_) return;
  GstBuffer* buffer = gst_buffer_new_allocate(nullptr, I420Bytes(frame.width, frame.height), nullptr);
  GstMapInfo map;
  gst_buffer_map(buffer, &map, GST_MAP_WRITE);
  const void* planes[3] = {frame.yBuffer, frame.uBuffer, frame.vBuffer};
  const int strides[3] = {frame.yStride, frame.uStride, frame.vStride};
  PackI420(planes, strides, frame.width, frame.height, map.data);
  gst_buffer_unmap(buffer, &map);
  gst_app_src_push_buffer(video, buffer);
}

void Publisher::OnNegotiationNeeded(GstElement*, gpointer data) {
  util::NoThrow("a negotiation request", [&] {
    auto* self = static_cast<Publisher*>(data);
    self->peer_.onControl([self] { self->peer_.createOffer(self->offer_); });
  });
}

void Publisher::prepareTransceivers() {
  // Every transceiver only sends: nothing comes back on the publishing connection. Lost video packets
  // are sent again when the server asks (the offer carries NACK and a resend stream); lost audio is
  // rebuilt from Opus's redundancy instead. A stream's kind is what its input carries.
  gst_element_foreach_sink_pad(
      peer_.webrtc(),
      [](GstElement*, GstPad* pad, gpointer) -> gboolean {
        g_autoptr(GObject) transceiver = nullptr;
        g_object_get(pad, "transceiver", &transceiver, nullptr);
        g_autoptr(GstCaps) caps = gst_pad_peer_query_caps(pad, nullptr);
        const GstStructure* input = caps && !gst_caps_is_empty(caps) ? gst_caps_get_structure(caps, 0) : nullptr;
        bool video = input && g_strcmp0(gst_structure_get_string(input, "media"), "video") == 0;
        if (transceiver)
          g_object_set(transceiver, "direction", GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_SENDONLY, "do-nack", video,
                       nullptr);
        return TRUE;
      },
      nullptr);
}

GstPadProbeReturn Publisher::WatchKeyFrames(GstPad*, GstPadProbeInfo* info, gpointer data) {
  return util::NoThrow("watching key frames", GST_PAD_PROBE_OK, [&] {
    auto* self = static_cast<Publisher*>(data);
    if (GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_BUFFER) {
      if (!GST_BUFFER_FLAG_IS_SET(gst_pad_probe_info_get_buffer(info), GST_BUFFER_FLAG_DELTA_UNIT))
        ++self->keyFramesSent_;
    } else if (gst_video_event_is_force_key_unit(gst_pad_probe_info_get_event(info))) {
      ++self->keyFramesAsked_;
      if (self->keyFramesHeld_) return GST_PAD_PROBE_DROP;
    }
    return GST_PAD_PROBE_OK;
  });
}

GstPadProbeReturn Publisher::CountVideo(GstPad*, GstPadProbeInfo* info, gpointer data) {
  return util::NoThrow("counting sent video", GST_PAD_PROBE_OK, [&] {
    auto* self = static_cast<Publisher*>(data);
    auto count = [self](GstBuffer* packet) {
      self->sentVideoBytes_ += gst_buffer_get_size(packet);
      self->rateBytes_ += gst_buffer_get_size(packet);
      // The packet that ends a picture carries the RTP marker bit.
      GstMapInfo map;
      if (gst_buffer_map(packet, &map, GST_MAP_READ)) {
        if (map.size > 1 && (map.data[1] & 0x80)) ++self->sentFrames_;
        gst_buffer_unmap(packet, &map);
      }
    };
    // The payloader hands a picture's packets on as one list.
    if (GstBufferList* list = GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_BUFFER_LIST
                                  ? gst_pad_probe_info_get_buffer_list(info)
                                  : nullptr) {
      for (guint i = 0; i < gst_buffer_list_length(list); ++i) count(gst_buffer_list_get(list, i));
    } else {
      count(gst_pad_probe_info_get_buffer(info));
    }
    return GST_PAD_PROBE_OK;
  });
}

void Publisher::setAudioMuted(bool muted) {
  if (!running()) return;
  g_autoptr(GstElement) valve = gst_bin_get_by_name(GST_BIN(peer_.pipeline()), "mute");
  g_object_set(valve, "drop", muted, nullptr);
}

bool Publisher::setMicrophone(GstElement* microphone) {
  if (!running()) {
    gst_object_unref(gst_object_ref_sink(microphone));
    return false;
  }
  return SwapElement(peer_.pipeline(), "microphone", microphone);
}

void Publisher::setSpeakerMonitor(GstElement* monitor) {
  if (!running()) {
    if (monitor) gst_object_unref(gst_object_ref_sink(monitor));
    return;
  }
  bool cancelling = echo_.hearing();
  echo_.follow(monitor, loop_.context());
  if (echo_.hearing() != cancelling) renewCanceller();
}

void Publisher::renewCanceller() {
  // A canceller takes its reference when it starts: one that gains or loses it is made anew.
  if (!running()) return;
  if (GstElement* canceller = echo_.createCanceller()) SwapElement(peer_.pipeline(), "canceller", canceller);
}

void Publisher::setMicrophoneVolume(int volume) {
  if (!running()) return;
  g_autoptr(GstElement) gain = gst_bin_get_by_name(GST_BIN(peer_.pipeline()), "gain");
  g_object_set(gain, "volume", VolumeGain(volume), nullptr);
}

}  // namespace quelvo::live
