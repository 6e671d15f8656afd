// The RTP sessions of a webrtcbin as a call sets them up, on a real rtpbin.
#include "live/webrtc/rtp_sessions.h"

#include <gst/app/gstappsrc.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <mutex>

#include "engine/live_helpers.h"
#include "support/rtp_packet.h"

namespace {

using quelvo::live::TuneSessions;
using testing_support::RtpPacket;
using testing_support::WaitFor;

// The packets an rtpbin passes on, per stream: each stream's output is counted and sunk.
struct StreamsOut {
  std::mutex mutex;
  std::map<guint, int> packets;

  static guint SsrcOf(GstPad* pad) {
    guint session = 0, ssrc = 0, pt = 0;
    return std::sscanf(GST_PAD_NAME(pad), "recv_rtp_src_%u_%u_%u", &session, &ssrc, &pt) == 3 ? ssrc : 0;
  }
  static GstPadProbeReturn Count(GstPad* pad, GstPadProbeInfo*, gpointer data) {
    auto* self = static_cast<StreamsOut*>(data);
    std::lock_guard lock(self->mutex);
    ++self->packets[SsrcOf(pad)];
    return GST_PAD_PROBE_OK;
  }
  static void OnPadAdded(GstElement* bin, GstPad* pad, gpointer data) {
    if (!SsrcOf(pad)) return;
    gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, Count, data, nullptr);
    GstElement* sink = gst_element_factory_make("fakesink", nullptr);
    g_object_set(sink, "async", FALSE, "sync", FALSE, nullptr);
    gst_bin_add(GST_BIN(GST_ELEMENT_PARENT(bin)), sink);
    gst_element_sync_state_with_parent(sink);
    g_autoptr(GstPad) sinkPad = gst_element_get_static_pad(sink, "sink");
    gst_pad_link(pad, sinkPad);
  }
  int of(guint ssrc) {
    std::lock_guard lock(mutex);
    return packets[ssrc];
  }
};

// A real rtpbin, as webrtcbin holds one: a stream that begins after the session's first (a resend
// stream comes with the first packet asked for again) is passed on from its first packet, not held
// until a second one comes.
TEST(TuneSessionsTest, AStreamThatBeginsLaterIsPassedOnFromItsFirstPacket) {
  gst_init(nullptr, nullptr);
  GstElement* pipeline = gst_pipeline_new(nullptr);
  GstElement* in = gst_element_factory_make("appsrc", nullptr);
  GstElement* rtpbin = gst_element_factory_make("rtpbin", "rtpbin");
  ASSERT_TRUE(in && rtpbin);
  g_autoptr(GstCaps) caps =
      gst_caps_from_string("application/x-rtp,media=video,clock-rate=90000,encoding-name=VP8,payload=96");
  g_object_set(in, "caps", caps, "format", GST_FORMAT_TIME, "is-live", TRUE, "do-timestamp", TRUE, nullptr);
  g_object_set(rtpbin, "latency", 10u, nullptr);
  gst_bin_add_many(GST_BIN(pipeline), in, rtpbin, nullptr);
  TuneSessions(pipeline);
  ASSERT_TRUE(gst_element_link_pads(in, "src", rtpbin, "recv_rtp_sink_0"));
  StreamsOut out;
  g_signal_connect(rtpbin, "pad-added", G_CALLBACK(StreamsOut::OnPadAdded), &out);
  ASSERT_NE(gst_element_set_state(pipeline, GST_STATE_PLAYING), GST_STATE_CHANGE_FAILURE);

  auto push = [&](guint32 ssrc, guint16 seq) {
    return gst_app_src_push_buffer(GST_APP_SRC(in), RtpPacket({ssrc, 96, seq, 3000u * seq, false}));
  };
  auto arrived = [&](guint ssrc) { return WaitFor([&] { return out.of(ssrc) >= 1; }); };
  constexpr guint kFirst = 0x1111, kLater = 0x2222;
  for (guint16 seq = 1; seq <= 3; ++seq) ASSERT_EQ(push(kFirst, seq), GST_FLOW_OK);
  EXPECT_TRUE(arrived(kFirst)) << "the session's first stream";
  ASSERT_EQ(push(kLater, 500), GST_FLOW_OK);
  EXPECT_TRUE(arrived(kLater)) << "the later stream's first packet is held back";
  gst_element_set_state(pipeline, GST_STATE_NULL);
  gst_object_unref(pipeline);
}

}  // namespace
