// Sends the packet that ends each video picture twice in a row, the second a copy byte for byte.
// At a call's low rates most pictures are one packet. When that one is lost on the way to the
// channel server, the server asks for it only once two more packets of the stream have come (130 ms
// at 15 pictures a second), and a picture that late shows as a freeze. With the copy the picture is
// whole at once when only one of the two is lost. The server keeps whichever comes first and drops
// the other as a replay, so receivers get no more than before.
// The copy is made after the stream is sealed for the link, so that it is the very same packet (the
// same sequence number, transport-wide number and cipher text); the encryption is told to let a
// packet go out again, which is safe only because it is identical. Streaming-thread probes; the switch
// is for any thread.
#pragma once

#include <gst/gst.h>

#include <atomic>
#include <cstdint>

namespace quelvo::live {

class PictureEndCopies {
 public:
  explicit PictureEndCopies(int videoPayloadType) : payloadType_(videoPayloadType) {}
  PictureEndCopies(const PictureEndCopies&) = delete;
  PictureEndCopies& operator=(const PictureEndCopies&) = delete;

  // Copies what webrtcbin sends inside pipeline, from the encryption it makes for its link. This must
  // outlive the pipeline.
  void follow(GstElement* pipeline);
  // Copies what reaches srtpenc's RTP inputs (those it has and those it gets).
  void attach(GstElement* srtpenc);

  void setOn(bool on) { on_ = on; }
  bool on() const { return on_; }
  std::uint64_t copiesSent() const { return copies_; }

 private:
  static void OnElementAdded(GstBin*, GstBin*, GstElement* element, gpointer data);
  static void OnPadAdded(GstElement*, GstPad* pad, gpointer data);
  static GstPadProbeReturn Copy(GstPad* pad, GstPadProbeInfo* info, gpointer data);
  bool endsPicture(GstBuffer* packet) const;

  const int payloadType_;
  std::atomic<bool> on_{true};
  std::atomic<std::uint64_t> copies_{0};
};

}  // namespace quelvo::live
