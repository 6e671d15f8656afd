#include "live/webrtc/rtp_sessions.h"

#include "live/adapt/jitter_tuner.h"
#include "quelvo/no_throw.h"

namespace quelvo::live {
namespace {

// Reports as often as a resend request may wait for (the jitter buffers make room for that wait).
constexpr guint64 kReportIntervalNs = LatencyController::kReportIntervalMs * GST_MSECOND;
constexpr int kReportBytesPerSecond = 20000;

void TuneSession(GstElement* rtpbin, guint session) {
  GObject* internal = nullptr;
  g_signal_emit_by_name(rtpbin, "get-internal-session", session, &internal);
  if (!internal) return;
  g_object_set(internal, "rtcp-min-interval", kReportIntervalNs, "rtcp-rr-bandwidth", kReportBytesPerSecond,
               "rtcp-rs-bandwidth", kReportBytesPerSecond, "probation", 0u, nullptr);
  g_object_unref(internal);
}

}  // namespace

void TuneSessions(GstElement* webrtc) {
  g_autoptr(GstElement) rtpbin = gst_bin_get_by_name(GST_BIN(webrtc), "rtpbin");
  if (!rtpbin) return;
  // A session is made for the first stream it sends or receives.
  auto onStream = +[](GstElement* bin, guint session, guint, gpointer) {
    util::NoThrow("a new stream's session", [&] { TuneSession(bin, session); });
  };
  g_signal_connect(rtpbin, "on-new-ssrc", G_CALLBACK(onStream), nullptr);
  g_signal_connect(rtpbin, "on-new-sender-ssrc", G_CALLBACK(onStream), nullptr);
}

}  // namespace quelvo::live
