// The RTP sessions of a webrtcbin, set up for a call from their first stream on.
#pragma once

#include <gst/gst.h>

namespace quelvo::live {

// Sets up each of the webrtcbin's sessions from its first stream on:
// - It sends its reports every kReportIntervalMs at most. A request for a lost packet or a key frame
//   waits for the next regular report (only one may go early in between); and a sender's round
//   trip, which steers its rate, is as fresh as its last report. At the default interval reports
//   went every 0.3 to 5 s: nearly every request expired unsent, and a queue on the uplink showed in
//   the round trip up to 6 s late.
// - It takes a new stream's packets from the first one. By default a source is on probation until
//   two packets in a row have come, its first held back meanwhile; GStreamer 1.22 lifts that for a
//   resend stream only when its caps name "rtx", and webrtcbin's say "RTX". So the first resend of
//   every stream waited for the second, seconds later, and came too late: one picture lost for
//   good in every call that lost a packet.
void TuneSessions(GstElement* webrtc);

}  // namespace quelvo::live
