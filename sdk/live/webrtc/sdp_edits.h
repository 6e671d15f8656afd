// The edits of the server's session descriptions that its VideoRoom needs, and what the offer tells:
// pure functions of SDP text, so that each is tested with the offers and answers it meets.
#pragma once

#include <glib.h>

#include <set>
#include <string>
#include <vector>

namespace quelvo::live {

// The video in the server's offer: which media lines carry it, its streams' SSRCs (the picture's and
// its resend stream's) and the first video line's mid.
struct OfferedVideo {
  std::vector<bool> lines;
  std::set<guint> ssrcs;
  std::string mid;
};

OfferedVideo FindVideo(const std::string& sdp);

// The source of a receiver's reports: the SSRC and CNAME of its bundled session.
struct ReportSource {
  guint ssrc = 0;
  std::string cname;
};

// The server tells which stream a receiver's report is about by the report's sender SSRC or, when it
// does not know that one, by the report's first block. With audio and video in one bundled session,
// the first block is the audio's in about half of the sessions, and the server then looked for the
// video packets asked for among the audio ones and resent nothing. A receive-only answer names no
// source, so the answer names ours in the first video line: all our reports count as the video's.
std::string NameReportSource(const std::string& answer, const std::vector<bool>& videoLines,
                             const ReportSource& source);

// The server passes a receiver's request for a key frame on to the sender only when it is a picture
// loss indication: it does not read a full intra request (RFC 5104), which the receiver's session
// sends instead wherever the offer allows one. Without "ccm fir" in the offer, every request is one
// the server passes on; before, none of a lost packet's requests reached the sender.
std::string WithoutFullIntraRequests(const std::string& offer);

}  // namespace quelvo::live
