#include "live/webrtc/subscriber.h"

#include "quelvo/no_throw.h"

#define GST_USE_UNSTABLE_API
#include <gst/webrtc/webrtc.h>

#include <utility>

#include "live/gst/element_swap.h"
#include "live/gst/i420_sample.h"
#include "live/webrtc/sdp_edits.h"

namespace quelvo::live {
namespace {

// The SSRC and CNAME of the bundled session that sends this receiver's reports.
ReportSource ReportSourceOf(GstElement* webrtc) {
  ReportSource source;
  g_autoptr(GstElement) rtpbin = gst_bin_get_by_name(GST_BIN(webrtc), "rtpbin");
  GObject* session = nullptr;
  if (rtpbin) g_signal_emit_by_name(rtpbin, "get-internal-session", 0u, &session);
  if (!session) return source;
  g_autoptr(GstStructure) sdes = nullptr;
  g_object_get(session, "internal-ssrc", &source.ssrc, "sdes", &sdes, nullptr);
  if (const char* cname = sdes ? gst_structure_get_string(sdes, "cname") : nullptr) source.cname = cname;
  g_object_unref(session);
  return source;
}

// A probe's work on an answered latency query: the least latency becomes least(old one).
template <typename Least>
GstPadProbeReturn ChangeLatencyAnswer(GstPadProbeInfo* info, Least least) {
  return util::NoThrow("a latency answer", GST_PAD_PROBE_OK, [&] {
    GstQuery* query = gst_pad_probe_info_get_query(info);
    if (GST_QUERY_TYPE(query) != GST_QUERY_LATENCY) return GST_PAD_PROBE_OK;
    gboolean live = FALSE;
    GstClockTime min = 0, max = 0;
    gst_query_parse_latency(query, &live, &min, &max);
    gst_query_set_latency(query, live, least(min), max);
    return GST_PAD_PROBE_OK;
  });
}

}  // namespace

bool Subscriber::start(const std::string& offer, const std::string& iceAddress, GstElement* speaker, double gain,
                       bool muted, Handlers handlers, WebRtcPeer::SdpHandler answer) {
  stop();
  handlers_ = std::move(handlers);
  setSpeaker(speaker);
  gain_ = gain;
  muted_ = muted;
  GstElement* pipeline = gst_pipeline_new("subscriber");
  GstElement* webrtc = gst_element_factory_make("webrtcbin", "webrtc");
  gst_util_set_object_arg(G_OBJECT(webrtc), "bundle-policy", "max-bundle");
  // The jitter buffers start short (the call is interactive) and follow the link from there.
  g_object_set(webrtc, "latency", static_cast<guint>(LatencyController::kMinMs), nullptr);
  // Lost video packets are asked for again: the answer offers NACK for video, and the video's jitter
  // buffer sends the requests. The server resends no audio: lost audio is rebuilt or concealed.
  // The server offers Opus with in-band redundancy when the room was made with it.
  log_.write("%s: sound offered %s in-band redundancy", name_.c_str(),
             offer.find("useinbandfec=1") != std::string::npos ? "with" : "without");
  OfferedVideo video = FindVideo(offer);
  videoLines_ = video.lines;
  videoMid_ = video.mid;
  jitter_.attach(webrtc, video.ssrcs);
  gst_bin_add(GST_BIN(pipeline), webrtc);
  g_signal_connect(webrtc, "pad-added", G_CALLBACK(OnPadAdded), this);
  g_signal_connect(webrtc, "on-new-transceiver", G_CALLBACK(OnNewTransceiver), this);
  if (!peer_.start(pipeline, iceAddress, handlers_.channel, nullptr, handlers_.candidate, handlers_.error))
    return false;
  peer_.setRemote("offer", WithoutFullIntraRequests(offer), [this, answer](bool ok) {
    if (!ok) return answer("");
    // The server only relays data to a receiver that opened a channel of its own.
    peer_.openDataChannel("quelvo");
    peer_.createAnswer([this, answer](const std::string& sdp) {
      answer(sdp.empty() ? sdp : NameReportSource(sdp, videoLines_, ReportSourceOf(peer_.webrtc())));
    });
  });
  return true;
}

void Subscriber::stop() {
  // The handlers connected here carry this subscriber, not its peer: the peer cannot find them.
  if (peer_.webrtc()) g_signal_handlers_disconnect_by_data(peer_.webrtc(), this);
  jitter_.detach();
  peer_.stop();
  std::lock_guard lock(speakerMutex_);
  if (speaker_) gst_object_unref(speaker_);
  speaker_ = nullptr;
  audioPlaying_ = false;
}

void Subscriber::setSpeaker(GstElement* speaker) {
  if (!speaker) return;
  // A sound device buffers 200 ms by default, all of it between the picture and its sound; 40 ms
  // still rides out a busy machine.
  if (g_object_class_find_property(G_OBJECT_GET_CLASS(speaker), "buffer-time"))
    g_object_set(speaker, "buffer-time", static_cast<gint64>(40000), nullptr);
  std::lock_guard lock(speakerMutex_);
  if (audioPlaying_) {
    SwapElement(peer_.pipeline(), "speaker", speaker);
    return;
  }
  // No audio yet: the audio branch takes this one when it comes.
  if (speaker_) gst_object_unref(speaker_);
  speaker_ = GST_ELEMENT(gst_object_ref_sink(speaker));
}

void Subscriber::setPlayback(double gain, bool muted) {
  gain_ = gain;
  muted_ = muted;
  if (!peer_.pipeline()) return;
  g_autoptr(GstElement) element = gst_bin_get_by_name(GST_BIN(peer_.pipeline()), "playback");
  if (element) g_object_set(element, "volume", gain_.load(), "mute", muted, nullptr);
}

void Subscriber::OnPadAdded(GstElement*, GstPad* pad, gpointer data) {
  util::NoThrow("a received stream", [&] {
    if (GST_PAD_DIRECTION(pad) != GST_PAD_SRC) return;
    // The pad's caps may not be known yet: its transceiver tells what it carries.
    g_autoptr(GObject) transceiver = nullptr;
    g_object_get(pad, "transceiver", &transceiver, nullptr);
    if (!transceiver) return;
    GstWebRTCKind kind = GST_WEBRTC_KIND_UNKNOWN;
    g_object_get(transceiver, "kind", &kind, nullptr);
    if (kind != GST_WEBRTC_KIND_UNKNOWN) static_cast<Subscriber*>(data)->addBranch(pad, kind == GST_WEBRTC_KIND_VIDEO);
  });
}

void Subscriber::OnNewTransceiver(GstElement*, GObject* transceiver, gpointer data) {
  util::NoThrow("a new received stream", [&] {
    // A new transceiver does not know its kind yet; its media line does.
    auto* self = static_cast<Subscriber*>(data);
    guint line = G_MAXUINT;
    g_object_get(transceiver, "mlineindex", &line, nullptr);
    g_object_set(transceiver, "do-nack", line < self->videoLines_.size() && self->videoLines_[line], nullptr);
  });
}

void Subscriber::addBranch(GstPad* pad, bool video) {
  // The playback device may be changed while the audio branch is made.
  std::unique_lock lock(speakerMutex_, std::defer_lock);
  if (!video) lock.lock();
  if (!video && audioPlaying_) return;  // one audio stream per user
  GstElement* pipeline = peer_.pipeline();
  // After a lost video packet the depayloader asks the sender for a key frame, so that the damage does
  // not last; lost audio is rebuilt from the next packet's redundancy where the sender added it, or
  // concealed. Pictures are shown in step with the sound, 50 ms ahead of it (the eye forgives a
  // picture early far more than one late, and the call stays quick).
  const char* description = video ? "rtpvp8depay name=input request-keyframe=true ! vp8dec "
                                    "! videoconvert ! video/x-raw,format=I420 "
                                    "! appsink name=frames emit-signals=true max-buffers=1 drop=true sync=true "
                                    "ts-offset=-50000000"
                                  : "rtpopusdepay name=input ! opusdec name=decoder plc=true use-inband-fec=true "
                                    "! audioconvert ! audioresample ! "
                                    "audio/x-raw,format=S16LE,rate=48000,channels=2 "
                                    "! volume name=playback";
  g_autoptr(GError) error = nullptr;
  GstElement* branch = gst_parse_bin_from_description(description, FALSE, &error);  // floating: the pipeline's
  if (!branch) return;
  g_autoptr(GstElement) first = gst_bin_get_by_name(GST_BIN(branch), "input");
  g_autoptr(GstPad) firstPad = gst_element_get_static_pad(first, "sink");
  gst_element_add_pad(branch, gst_ghost_pad_new("sink", firstPad));
  if (video) {
    g_autoptr(GstElement) sink = gst_bin_get_by_name(GST_BIN(branch), "frames");
    g_signal_connect(sink, "new-sample", G_CALLBACK(OnSample), this);
    g_autoptr(GstPad) shown = gst_element_get_static_pad(sink, "sink");
    gst_pad_add_probe(shown, static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_QUERY_UPSTREAM | GST_PAD_PROBE_TYPE_PULL),
                      LeaveVideoLatencyOut, nullptr, nullptr);
    gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, CountVideo, this, nullptr);
  } else {
    g_autoptr(GstElement) decoder = gst_bin_get_by_name(GST_BIN(branch), "decoder");
    g_autoptr(GstPad) decoded = gst_element_get_static_pad(decoder, "src");
    gst_pad_add_probe(decoded,
                      static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_QUERY_UPSTREAM | GST_PAD_PROBE_TYPE_PULL),
                      TellDecoderLatency, nullptr, nullptr);
    g_autoptr(GstElement) playback = gst_bin_get_by_name(GST_BIN(branch), "playback");
    g_object_set(playback, "volume", gain_.load(), "mute", muted_.load(), nullptr);
    g_autoptr(GstPad) played = gst_element_get_static_pad(playback, "src");
    AddAudioTap(played, handlers_.audio);
    g_autoptr(GstElement) speaker = std::exchange(speaker_, nullptr);
    if (!speaker) speaker = GST_ELEMENT(gst_object_ref_sink(gst_element_factory_make("fakesink", nullptr)));
    gst_object_set_name(GST_OBJECT(speaker), "speaker");
    gst_bin_add(GST_BIN(branch), speaker);
    gst_element_link(playback, speaker);
  }
  gst_bin_add(GST_BIN(pipeline), branch);
  gst_element_sync_state_with_parent(branch);
  if (!video) audioPlaying_ = true;
  g_autoptr(GstPad) input = gst_element_get_static_pad(branch, "sink");
  gst_pad_link(pad, input);
}

GstPadProbeReturn Subscriber::TellDecoderLatency(GstPad*, GstPadProbeInfo* info, gpointer) {
  // With in-band redundancy on, the Opus decoder holds one packet back and says that may be 120 ms,
  // the longest packet Opus allows. Our senders' packets last 20 ms: the other 100 ms would only make
  // the sound wait, behind its picture.
  return ChangeLatencyAnswer(info, [](GstClockTime min) {
    constexpr GstClockTime kClaimed = 120 * GST_MSECOND, kHeld = 20 * GST_MSECOND;
    return min >= kClaimed ? min - (kClaimed - kHeld) : min;
  });
}

GstPadProbeReturn Subscriber::LeaveVideoLatencyOut(GstPad*, GstPadProbeInfo* info, gpointer) {
  // The video's jitter buffer keeps room for resends on a lossy link, up to 400 ms. Counted in the
  // pipeline's latency, it would hold the sound back as long; a picture that waits for a resend is
  // shown late instead, as soon as it is whole.
  return ChangeLatencyAnswer(info, [](GstClockTime) { return GstClockTime{0}; });
}

GstFlowReturn Subscriber::OnSample(GstElement* sink, gpointer data) {
  return util::NoThrow("a received frame", GST_FLOW_OK, [&] {
    auto* self = static_cast<Subscriber*>(data);
    return PullI420Sample(sink, self->frame_, [self](auto& frame, GstSample*) { self->handlers_.video(frame); });
  });
}

GstPadProbeReturn Subscriber::CountVideo(GstPad*, GstPadProbeInfo* info, gpointer data) {
  return util::NoThrow("counting received video", GST_PAD_PROBE_OK, [&] {
    static_cast<Subscriber*>(data)->receivedVideoBytes_ += gst_buffer_get_size(gst_pad_probe_info_get_buffer(info));
    return GST_PAD_PROBE_OK;
  });
}

}  // namespace quelvo::live
