// The edits of the server's session descriptions, with offers and answers of the forms the server
// and webrtcbin write.
#include "live/webrtc/sdp_edits.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using quelvo::live::FindVideo;
using quelvo::live::NameReportSource;
using quelvo::live::ReportSource;
using quelvo::live::WithoutFullIntraRequests;

// The session part. The media sections below are appended to it in whatever order a case needs, so
// each piece ends with a line break.
const std::string kHead = "v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=-\r\nt=0 0\r\n";
const std::string kAudio =
    "m=audio 9 UDP/TLS/RTP/SAVPF 111\r\nc=IN IP4 0.0.0.0\r\na=mid:a0\r\na=rtpmap:111 opus/48000/2\r\n"
    "a=ssrc:11 cname:server\r\n";
// One video line with two streams: 21 carries VP8 and 22 its resends, tied together by the FID
// group and by apt=96. It asks for three kinds of feedback, of which only "ccm fir" is a full
// intra request.
const std::string kVideo =
    "m=video 9 UDP/TLS/RTP/SAVPF 96 97\r\nc=IN IP4 0.0.0.0\r\na=mid:v0\r\na=rtpmap:96 VP8/90000\r\n"
    "a=rtcp-fb:96 ccm fir\r\na=rtcp-fb:96 nack\r\na=rtcp-fb:96 nack pli\r\na=rtpmap:97 rtx/90000\r\n"
    "a=fmtp:97 apt=96\r\na=ssrc-group:FID 21 22\r\na=ssrc:21 cname:server\r\na=ssrc:22 cname:server\r\n";
const std::string kData = "m=application 9 UDP/DTLS/SCTP webrtc-datachannel\r\nc=IN IP4 0.0.0.0\r\na=mid:d0\r\n";

TEST(SdpEditsTest, TheOffersVideoIsFoundByItsLinesStreamsAndMid) {
  struct Case {
    const char* what;
    std::string sdp;
    std::vector<bool> lines;
    std::set<guint> ssrcs;
    const char* mid;
  };
  // There is one flag for each media line, in the order of the description, and both the video's
  // stream and its resend stream are collected, while the audio's 11 is not.
  const Case cases[] = {
      {"audio, video and data", kHead + kAudio + kVideo + kData, {false, true, false}, {21, 22}, "v0"},
      {"video first", kHead + kVideo + kAudio, {true, false}, {21, 22}, "v0"},
      {"no video", kHead + kAudio, {false}, {}, ""},
      {"not a description", "hello", {}, {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto video = FindVideo(c.sdp);
    EXPECT_EQ(video.lines, c.lines);
    EXPECT_EQ(video.ssrcs, c.ssrcs);
    EXPECT_EQ(video.mid, c.mid);
  }
}

TEST(SdpEditsTest, TheAnswerNamesTheReportsSourceInItsFirstVideoLineOnly) {
  // The same video section twice, so that both are flagged as video and only the order can decide
  // which one gets the source.
  std::string answer = kHead + kAudio + kVideo + kVideo;
  std::string named = NameReportSource(answer, {false, true, true}, {1234, "me"});
  auto first = named.find("m=video"), second = named.find("m=video", first + 1);
  // Its position between the two "m=video" lines shows which section the new line went into.
  auto source = named.find("a=ssrc:1234 cname:me\r\n");
  ASSERT_NE(source, std::string::npos) << named;
  EXPECT_GT(source, first);
  EXPECT_LT(source, second) << "named in the second video line";
  EXPECT_EQ(named.find("a=ssrc:1234", source + 1), std::string::npos) << "named twice";
  // A missing line would fail here too, since npos is greater than any position.
  EXPECT_LT(named.find("a=ssrc:11 cname:server"), first) << "the audio line changed";

  struct Unchanged {
    const char* what;
    std::string answer;
    std::vector<bool> lines;
    ReportSource source;
  };
  // A source of 0 means there is no session to name. In the last row a line is flagged as video
  // although the text has none, and the text must still come back as it was.
  const Unchanged unchanged[] = {
      {"no session yet", answer, {false, true, true}, {0, "me"}},
      {"no video line", kHead + kAudio, {false}, {1234, "me"}},
      {"not a description", "hello", {true}, {1234, "me"}},
  };
  for (const Unchanged& c : unchanged) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(NameReportSource(c.answer, c.lines, c.source), c.answer);
  }
  // An empty CNAME is written as "-", so that the attribute keeps a value.
  EXPECT_NE(NameReportSource(answer, {false, true, true}, {1234, ""}).find("a=ssrc:1234 cname:-\r\n"),
            std::string::npos)
      << "a session without a CNAME";
}

TEST(SdpEditsTest, FullIntraRequestsLeaveTheOfferAndEveryOtherFeedbackStays) {
  std::string edited = WithoutFullIntraRequests(kHead + kAudio + kVideo);
  EXPECT_EQ(edited.find("ccm fir"), std::string::npos) << edited;
  // The line break is part of the search, as "nack" alone would also be found in "nack pli".
  EXPECT_NE(edited.find("a=rtcp-fb:96 nack\r\n"), std::string::npos);
  EXPECT_NE(edited.find("a=rtcp-fb:96 nack pli\r\n"), std::string::npos);
  EXPECT_NE(edited.find("a=fmtp:97 apt=96\r\n"), std::string::npos);
  std::string audioOnly = kHead + kAudio;
  // The whole text is compared, so an offer with nothing to remove must come back byte for byte.
  EXPECT_EQ(WithoutFullIntraRequests(audioOnly), audioOnly) << "an offer without them";
}

}  // namespace
