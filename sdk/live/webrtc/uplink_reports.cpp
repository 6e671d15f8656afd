/*
 * Walks webrtcbin's statistics and adds up what the remote side reported on each stream, skipping
 * entries without a complete report block. The sums are running totals since the streams began, so
 * a rate over time comes from the difference of two readings.
 */
#include "live/webrtc/uplink_reports.h"

#define GST_USE_UNSTABLE_API
#include <gst/webrtc/webrtc.h>

#include <algorithm>

namespace quelvo::live {

UplinkReports ReadUplinkReports(const GstStructure* stats) {
  UplinkReports reports;
  if (!stats) return reports;
  gst_structure_foreach(
      stats,
      [](GQuark, const GValue* value, gpointer data) -> gboolean {
        // TRUE goes on to the next field; FALSE would end the walk and leave out the streams after
        // it.
        if (!GST_VALUE_HOLDS_STRUCTURE(value)) return TRUE;
        const GstStructure* stream = gst_value_get_structure(value);
        GstWebRTCStatsType type;
        if (!gst_structure_get(stream, "type", GST_TYPE_WEBRTC_STATS_TYPE, &type, nullptr) ||
            type != GST_WEBRTC_STATS_REMOTE_INBOUND_RTP)
          return TRUE;
        // The report block itself: webrtcbin's own fields name the kind of stream wrongly when audio
        // and video share one session, and the uplink is the same for both.
        const GValue* source = gst_structure_get_value(stream, "gst-rtpsource-stats");
        if (!source || !GST_VALUE_HOLDS_STRUCTURE(source)) return TRUE;
        const GstStructure* block = gst_value_get_structure(source);
        gboolean haveBlock = FALSE;
        guint highest = 0;
        gint lost = 0;
        if (!gst_structure_get_boolean(block, "have-rb", &haveBlock) || !haveBlock ||
            !gst_structure_get_uint(block, "rb-exthighestseq", &highest) ||
            !gst_structure_get_int(block, "rb-packetslost", &lost))
          return TRUE;
        auto* sum = static_cast<UplinkReports*>(data);
        // A sequence number, not a count: readings of 5000 and then 5100 mean 100 packets expected
        // in between.
        sum->expected += highest;
        // Duplicates can make a report's loss negative: -3 counts as 0 here, so that it does not
        // hide another stream's losses.
        sum->lost += std::max(lost, 0);
        double roundTrip = 0;
        // In seconds: 0.08 becomes 80 ms. The slowest stream's value stands for the uplink.
        if (gst_structure_get_double(stream, "round-trip-time", &roundTrip))
          sum->roundTripMs = std::max(sum->roundTripMs, roundTrip * 1000);
        return TRUE;
      },
      &reports);
  return reports;
}

}  // namespace quelvo::live
