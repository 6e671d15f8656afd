/*
 * Parses SDP text into a message, reads or edits it, and frees it before returning, so nothing is
 * kept between calls. The line flags read from the offer later point to the answer's first video
 * line, which works because an answer keeps the offer's media lines in their order. Text that
 * cannot be parsed yields an empty result when reading and comes back unchanged when editing.
 */
#include "live/webrtc/sdp_edits.h"

#include <gst/sdp/sdp.h>

#include <algorithm>
#include <cstdlib>

namespace quelvo::live {

OfferedVideo FindVideo(const std::string& sdp) {
  OfferedVideo video;
  GstSDPMessage* message = nullptr;
  if (gst_sdp_message_new_from_text(sdp.c_str(), &message) != GST_SDP_OK || !message) return video;
  for (guint i = 0; i < gst_sdp_message_medias_len(message); ++i) {
    const GstSDPMedia* media = gst_sdp_message_get_media(message, i);
    bool isVideo = g_strcmp0(gst_sdp_media_get_media(media), "video") == 0;
    // One flag for each media line, so that a flag's index is its line's: audio, video, data gives
    // {false, true, false}.
    video.lines.push_back(isVideo);
    if (isVideo && video.mid.empty())
      if (const char* mid = gst_sdp_media_get_attribute_val(media, "mid")) video.mid = mid;
    for (guint j = 0; isVideo && j < gst_sdp_media_attributes_len(media); ++j) {
      const GstSDPAttribute* attribute = gst_sdp_media_get_attribute(media, j);
      // An SSRC often has several attributes ("1234 cname:a", "1234 msid:b"): strtoul stops at the
      // space, and the set keeps 1234 once.
      if (g_strcmp0(attribute->key, "ssrc") == 0 && attribute->value)
        video.ssrcs.insert(static_cast<guint>(std::strtoul(attribute->value, nullptr, 10)));
    }
  }
  gst_sdp_message_free(message);
  return video;
}

std::string NameReportSource(const std::string& answer, const std::vector<bool>& videoLines,
                             const ReportSource& source) {
  // Without a video line this is videoLines.size(), which the bounds check below turns into an
  // unchanged answer.
  auto firstVideo = static_cast<guint>(std::find(videoLines.begin(), videoLines.end(), true) - videoLines.begin());
  GstSDPMessage* message = nullptr;
  if (!source.ssrc || gst_sdp_message_new_from_text(answer.c_str(), &message) != GST_SDP_OK || !message) return answer;
  std::string result = answer;
  if (firstVideo < videoLines.size() && firstVideo < gst_sdp_message_medias_len(message)) {
    std::string value = std::to_string(source.ssrc) + " cname:" + (source.cname.empty() ? "-" : source.cname);
    gst_sdp_media_add_attribute(const_cast<GstSDPMedia*>(gst_sdp_message_get_media(message, firstVideo)), "ssrc",
                                value.c_str());
    g_autofree gchar* text = gst_sdp_message_as_text(message);
    result = text;
  }
  gst_sdp_message_free(message);
  return result;
}

std::string WithoutFullIntraRequests(const std::string& offer) {
  GstSDPMessage* message = nullptr;
  if (gst_sdp_message_new_from_text(offer.c_str(), &message) != GST_SDP_OK || !message) return offer;
  for (guint i = 0; i < gst_sdp_message_medias_len(message); ++i) {
    auto* media = const_cast<GstSDPMedia*>(gst_sdp_message_get_media(message, i));
    // Backwards, because a removal moves the later attributes down by one: those still to be
    // visited keep their indexes.
    for (guint j = gst_sdp_media_attributes_len(media); j-- > 0;) {
      const GstSDPAttribute* attribute = gst_sdp_media_get_attribute(media, j);
      if (g_strcmp0(attribute->key, "rtcp-fb") == 0 && attribute->value &&
          g_str_has_suffix(attribute->value, " ccm fir"))
        gst_sdp_media_remove_attribute(media, j);
    }
  }
  g_autofree gchar* text = gst_sdp_message_as_text(message);
  gst_sdp_message_free(message);
  return text;
}

}  // namespace quelvo::live
