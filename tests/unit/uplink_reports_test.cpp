// What the server reports on the streams we send, as webrtcbin's statistics hold it.
#include "live/webrtc/uplink_reports.h"

#define GST_USE_UNSTABLE_API
#include <gst/webrtc/webrtc.h>
#include <gtest/gtest.h>

namespace {

using quelvo::live::ReadUplinkReports;
using quelvo::live::UplinkReports;

// webrtcbin's statistics for one sent stream and the server's report on it.
GstStructure* RemoteInbound(guint highestSeq, gint lost, double roundTripSeconds, bool haveBlock = true) {
  GstStructure* block =
      gst_structure_new("application/x-rtp-source-stats", "have-rb", G_TYPE_BOOLEAN, haveBlock, "rb-exthighestseq",
                        G_TYPE_UINT, highestSeq, "rb-packetslost", G_TYPE_INT, lost, nullptr);
  GstStructure* stream = gst_structure_new("remote-inbound-rtp", "type", GST_TYPE_WEBRTC_STATS_TYPE,
                                           GST_WEBRTC_STATS_REMOTE_INBOUND_RTP, "round-trip-time", G_TYPE_DOUBLE,
                                           roundTripSeconds, "gst-rtpsource-stats", GST_TYPE_STRUCTURE, block, nullptr);
  // The stream holds its own copy of the block, so the original must be freed here.
  gst_structure_free(block);
  return stream;
}

TEST(UplinkReportsTest, TheServersReportsOnEveryStreamAreSummed) {
  gst_init(nullptr, nullptr);
  GstStructure* stats = gst_structure_new_empty("application/x-webrtc-stats");
  // Takes over the stream: the set call stores a copy and the original is freed, so a caller must
  // not use it afterwards.
  auto add = [&](const char* name, GstStructure* stream) {
    gst_structure_set(stats, name, GST_TYPE_STRUCTURE, stream, nullptr);
    gst_structure_free(stream);
  };
  add("audio", RemoteInbound(1000, 3, 0.020));
  add("video", RemoteInbound(5000, 40, 0.035));
  // With have-rb false the block's numbers do not count; otherwise its 70000, 9 and 500 ms would
  // show up in the results below.
  add("before-any-report", RemoteInbound(70000, 9, 0.5, false));
  GstStructure* outbound =
      gst_structure_new("outbound-rtp", "type", GST_TYPE_WEBRTC_STATS_TYPE, GST_WEBRTC_STATS_OUTBOUND_RTP, nullptr);
  // An entry of another type adds nothing to the totals.
  add("sent", outbound);

  UplinkReports reports = ReadUplinkReports(stats);
  // The highest sequence numbers serve as the expected counts: 1000 + 5000 = 6000, with 3 + 40 =
  // 43 lost.
  EXPECT_EQ(reports.expected, 6000);
  EXPECT_EQ(reports.lost, 43);
  // The round trip is the largest one, not a sum or mean: 0.035 s gives 35 ms.
  EXPECT_DOUBLE_EQ(reports.roundTripMs, 35);
  gst_structure_free(stats);
  // Null statistics are accepted and count as nothing expected.
  EXPECT_EQ(ReadUplinkReports(nullptr).expected, 0);
}

}  // namespace
