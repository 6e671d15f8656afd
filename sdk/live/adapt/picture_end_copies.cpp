/*
 * Finds the srtpenc elements of a pipeline as they are added, or takes one directly, and puts a
 * probe on their RTP sink pads. When a buffer or list holds a packet that ends a picture, the
 * probe builds a new list with a copy behind each such packet, pushes it into the same pad itself
 * and reports the original as handled. Other data passes untouched.
 */
#include "live/adapt/picture_end_copies.h"

#include "quelvo/no_throw.h"

namespace quelvo::live {

void PictureEndCopies::follow(GstElement* pipeline) {
  // The signal covers bins nested at any depth, but not elements added earlier, so this comes
  // before webrtcbin makes its encryption.
  g_signal_connect(pipeline, "deep-element-added", G_CALLBACK(OnElementAdded), this);
}

void PictureEndCopies::attach(GstElement* srtpenc) {
  // Without this the encryption refuses a sequence number it has already protected, and the copy
  // would fail.
  g_object_set(srtpenc, "allow-repeat-tx", TRUE, nullptr);
  g_signal_connect(srtpenc, "pad-added", G_CALLBACK(OnPadAdded), this);
  // The signal tells nothing of pads that already exist, so those are walked here.
  gst_element_foreach_sink_pad(
      srtpenc,
      [](GstElement* element, GstPad* pad, gpointer data) -> gboolean {
        OnPadAdded(element, pad, data);
        return TRUE;
      },
      this);
}

void PictureEndCopies::OnElementAdded(GstBin*, GstBin*, GstElement* element, gpointer data) {
  util::NoThrow("an element of the sent stream", [&] {
    GstElementFactory* factory = gst_element_get_factory(element);
    if (factory && g_strcmp0(GST_OBJECT_NAME(factory), "srtpenc") == 0)
      static_cast<PictureEndCopies*>(data)->attach(element);
  });
}

void PictureEndCopies::OnPadAdded(GstElement*, GstPad* pad, gpointer data) {
  // The signal also fires for source pads, and srtpenc has RTCP inputs too.
  if (GST_PAD_DIRECTION(pad) != GST_PAD_SINK || !g_str_has_prefix(GST_PAD_NAME(pad), "rtp_sink")) return;
  gst_pad_add_probe(pad, static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_BUFFER_LIST), Copy,
                    data, nullptr);
}

bool PictureEndCopies::endsPicture(GstBuffer* packet) const {
  // The second byte of an RTP header: the marker bit (a picture's last packet) and the payload type.
  guint8 second = 0;
  // 0xE0, for instance, is the marker with payload type 96. A packet of under two bytes ends no
  // picture.
  return gst_buffer_extract(packet, 1, &second, 1) == 1 && (second & 0x80) && (second & 0x7F) == payloadType_;
}

GstPadProbeReturn PictureEndCopies::Copy(GstPad* pad, GstPadProbeInfo* info, gpointer data) {
  return util::NoThrow("copying a picture's end", GST_PAD_PROBE_OK, [&] {
    // The packets with their copies go through this pad again, and past this probe.
    static thread_local bool passingOn = false;
    auto* self = static_cast<PictureEndCopies*>(data);
    if (passingOn || !self->on_) return GST_PAD_PROBE_OK;
    GstBufferList* list = GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_BUFFER_LIST
                              ? gst_pad_probe_info_get_buffer_list(info)
                              : nullptr;
    GstBuffer* single = list ? nullptr : gst_pad_probe_info_get_buffer(info);
    guint count = list ? gst_buffer_list_length(list) : 1;
    auto packet = [&](guint i) { return list ? gst_buffer_list_get(list, i) : single; };
    bool any = false;
    for (guint i = 0; i < count && !any; ++i) any = self->endsPicture(packet(i));
    if (!any) return GST_PAD_PROBE_OK;

    GstBufferList* withCopies = gst_buffer_list_new_sized(count + 1);
    for (guint i = 0; i < count; ++i) {
      // The list takes over a reference, so the original gets an extra one. Packets a, b, c, where
      // c ends the picture, become a, b, c, c.
      gst_buffer_list_add(withCopies, gst_buffer_ref(packet(i)));
      if (self->endsPicture(packet(i))) {
        gst_buffer_list_add(withCopies, gst_buffer_copy(packet(i)));
        ++self->copies_;
      }
    }
    // The chain call runs this pad's probes again on the same thread: without the flag the copies
    // would be copied without end.
    passingOn = true;
    // The call takes over withCopies, and its result becomes what the upstream push returns.
    GST_PAD_PROBE_INFO_FLOW_RETURN(info) = gst_pad_chain_list(pad, withCopies);
    passingOn = false;
    // What came is passed on inside the list: it goes no further itself.
    if (list)
      gst_buffer_list_unref(list);
    else
      gst_buffer_unref(single);
    GST_PAD_PROBE_INFO_DATA(info) = nullptr;
    return GST_PAD_PROBE_HANDLED;
  });
}

}  // namespace quelvo::live
