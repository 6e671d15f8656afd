/*
 * Sends hand-made RTP packets through a real SRTP encryptor and compares the encrypted packets
 * that come out, to check which of them are sent twice. The fixture builds and starts the
 * pipeline, a test pushes its packets, and sent() ends the input and collects the output. That
 * makes sent() the last step of a run: nothing can be pushed after it, and the count of copies is
 * read only then. Each test runs with the copies attached before the encryptor has its input pad
 * and again with them attached after.
 */
#include "live/adapt/picture_end_copies.h"

#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/rtp_packet.h"
#include "support/wait_bound.h"

namespace quelvo::live {
namespace {

constexpr int kVideo = 96, kResend = 97, kAudio = 111;

// Sound gets a source of its own, while a resend shares the video's, so only the payload type
// tells those two apart. The RTP time follows the sequence number, so no two different packets of
// a test are alike.
GstBuffer* Packet(int payloadType, guint16 seq, bool marker) {
  return testing_support::RtpPacket(
      {payloadType == kAudio ? 0x5678u : 0x1234u, static_cast<guint8>(payloadType), seq, 3000u * seq, marker}, 40);
}

std::string Bytes(GstBuffer* buffer) {
  std::string bytes(gst_buffer_get_size(buffer), '\0');
  gst_buffer_extract(buffer, 0, bytes.data(), bytes.size());
  return bytes;
}

// appsrc ! srtpenc ! appsink, the encryption keyed as a call's link would key it, with the copies
// attached before the input is linked (its input pad comes later) or after.
class PictureEndCopiesTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    gst_init(nullptr, nullptr);
    pipeline_ = gst_pipeline_new(nullptr);
    in_ = gst_element_factory_make("appsrc", nullptr);
    GstElement* srtp = gst_element_factory_make("srtpenc", nullptr);
    out_ = gst_element_factory_make("appsink", nullptr);
    ASSERT_TRUE(in_ && srtp && out_) << "the SRTP plugin is needed (gstreamer1.0-plugins-bad)";
    g_autoptr(GstCaps) caps = gst_caps_from_string("application/x-rtp,media=video,clock-rate=90000");
    g_object_set(in_, "caps", caps, "format", GST_FORMAT_TIME, nullptr);
    g_object_set(out_, "sync", FALSE, nullptr);
    std::vector<guint8> key(30);
    for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<guint8>(7 * i + 1);
    g_autoptr(GstBuffer) keyBuffer = gst_buffer_new_memdup(key.data(), key.size());
    g_object_set(srtp, "key", keyBuffer, nullptr);
    gst_bin_add_many(GST_BIN(pipeline_), in_, srtp, out_, nullptr);
    if (GetParam()) copies_.attach(srtp);
    // Linking by this name requests the input pad from the encryptor, which creates the matching
    // output pad rtp_src_0 along with it. The order of the two links therefore matters, and an
    // attach() before this line finds neither pad.
    ASSERT_TRUE(gst_element_link_pads(in_, "src", srtp, "rtp_sink_0"));
    ASSERT_TRUE(gst_element_link_pads(srtp, "rtp_src_0", out_, "sink"));
    if (!GetParam()) copies_.attach(srtp);
    ASSERT_NE(gst_element_set_state(pipeline_, GST_STATE_PLAYING), GST_STATE_CHANGE_FAILURE);
  }
  void TearDown() override {
    // SetUp can fail before there is a pipeline, and TearDown still runs. The bin owns the
    // elements, so in_ and out_ are only borrowed and end with it.
    if (!pipeline_) return;
    gst_element_set_state(pipeline_, GST_STATE_NULL);
    gst_object_unref(pipeline_);
  }

  // What came out for what went in, once the input has ended.
  std::vector<std::string> sent() {
    gst_app_src_end_of_stream(GST_APP_SRC(in_));
    std::vector<std::string> packets;
    while (GstSample* sample = gst_app_sink_try_pull_sample(
               GST_APP_SINK(out_), static_cast<GstClockTime>(testing_support::WaitBoundMs(5000)) * GST_MSECOND)) {
      packets.push_back(Bytes(gst_sample_get_buffer(sample)));
      gst_sample_unref(sample);
    }
    // A pull returns null both at the end of the stream and when its time runs out; this tells a
    // finished run from one that hung.
    EXPECT_TRUE(gst_app_sink_is_eos(GST_APP_SINK(out_))) << "the stream did not end";
    return packets;
  }

  // Outlives the pipeline: the fixture's members go only after TearDown has stopped it.
  PictureEndCopies copies_{kVideo};
  GstElement* pipeline_ = nullptr;
  GstElement* in_ = nullptr;
  GstElement* out_ = nullptr;
};

TEST_P(PictureEndCopiesTest, OnlyTheLastPacketOfAPictureGoesOutTwiceAndTheSameBothTimes) {
  // A picture of two packets, then one of one packet; a resend and a sound packet with the marker bit.
  ASSERT_EQ(gst_app_src_push_buffer(GST_APP_SRC(in_), Packet(kVideo, 10, false)), GST_FLOW_OK);
  ASSERT_EQ(gst_app_src_push_buffer(GST_APP_SRC(in_), Packet(kVideo, 11, true)), GST_FLOW_OK);
  ASSERT_EQ(gst_app_src_push_buffer(GST_APP_SRC(in_), Packet(kResend, 3, true)), GST_FLOW_OK);
  ASSERT_EQ(gst_app_src_push_buffer(GST_APP_SRC(in_), Packet(kAudio, 50, true)), GST_FLOW_OK);
  // The payloader hands a picture's packets on as one list.
  GstBufferList* picture = gst_buffer_list_new();
  // The list takes over the packet, and the push takes over the list. Lists travel through pads by
  // another path than single buffers, so a copier that watched only buffers would miss this
  // picture.
  gst_buffer_list_add(picture, Packet(kVideo, 12, true));
  ASSERT_EQ(gst_app_src_push_buffer_list(GST_APP_SRC(in_), picture), GST_FLOW_OK);

  std::vector<std::string> packets = sent();
  // In order: video 10, video 11 and its copy, the resend, the sound packet, video 12 and its
  // copy.
  ASSERT_EQ(packets.size(), 7u) << "five packets and the copies of the two pictures' last";
  EXPECT_NE(packets[0], packets[1]);
  EXPECT_EQ(packets[1], packets[2]) << "the copy follows its packet, byte for byte (the same cipher text)";
  EXPECT_NE(packets[2], packets[3]);
  EXPECT_NE(packets[3], packets[4]) << "a resend and a sound packet are not copied";
  EXPECT_NE(packets[4], packets[5]);
  EXPECT_EQ(packets[5], packets[6]);
  EXPECT_EQ(copies_.copiesSent(), 2u);
}

TEST_P(PictureEndCopiesTest, SwitchedOffNothingIsCopied) {
  // Switched off after attach(), so the setting has to work on a pipeline that already runs. Both
  // packets end a picture and would each have been copied.
  copies_.setOn(false);
  ASSERT_EQ(gst_app_src_push_buffer(GST_APP_SRC(in_), Packet(kVideo, 10, true)), GST_FLOW_OK);
  ASSERT_EQ(gst_app_src_push_buffer(GST_APP_SRC(in_), Packet(kVideo, 11, true)), GST_FLOW_OK);
  EXPECT_EQ(sent().size(), 2u);
  EXPECT_EQ(copies_.copiesSent(), 0u);
}

INSTANTIATE_TEST_SUITE_P(AttachedBeforeOrAfterTheInputIsLinked, PictureEndCopiesTest, ::testing::Bool());

}  // namespace
}  // namespace quelvo::live
