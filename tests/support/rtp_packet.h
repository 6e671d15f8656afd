// RTP packets as the media tests feed them to real elements.
#pragma once

#include <gst/rtp/gstrtpbuffer.h>

namespace testing_support {

struct RtpHeader {
  guint32 ssrc = 0;
  guint8 payloadType = 96;
  guint16 seq = 0;
  guint32 timestamp = 0;
  bool marker = false;
};

// A packet with that header and payloadBytes of payload, whose bytes follow from the sequence number:
// two packets differ, even once encrypted.
inline GstBuffer* RtpPacket(const RtpHeader& header, guint payloadBytes = 20) {
  GstBuffer* packet = gst_rtp_buffer_new_allocate(payloadBytes, 0, 0);
  GstRTPBuffer rtp = GST_RTP_BUFFER_INIT;
  gst_rtp_buffer_map(packet, GST_MAP_WRITE, &rtp);
  gst_rtp_buffer_set_ssrc(&rtp, header.ssrc);
  gst_rtp_buffer_set_payload_type(&rtp, header.payloadType);
  gst_rtp_buffer_set_seq(&rtp, header.seq);
  gst_rtp_buffer_set_timestamp(&rtp, header.timestamp);
  gst_rtp_buffer_set_marker(&rtp, header.marker);
  auto* payload = static_cast<guint8*>(gst_rtp_buffer_get_payload(&rtp));
  for (guint i = 0; i < payloadBytes; ++i) payload[i] = static_cast<guint8>(header.seq + i);
  gst_rtp_buffer_unmap(&rtp);
  return packet;
}

}  // namespace testing_support
