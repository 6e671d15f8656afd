#include "live/gst/element_swap.h"

#include <string>
#include <utility>
#include <vector>

#include "quelvo/no_throw.h"

namespace quelvo::live {
namespace {

struct Swap {
  GstElement* old;
  GstElement* replacement;
  GstBin* parent;
  std::string name;
  std::vector<std::pair<std::string, GstPad*>> links;  // the old element's pad name, its peer
  bool linked = false;

  ~Swap() {
    for (auto& link : links) gst_object_unref(link.second);
    gst_object_unref(old);
    gst_object_unref(replacement);
    gst_object_unref(parent);
  }

  void run() {
    gst_element_set_state(old, GST_STATE_NULL);
    gst_bin_remove(parent, old);
    gst_object_set_name(GST_OBJECT(replacement), name.c_str());
    // A sink added to a playing pipeline must not wait for a preroll: the pipeline would never finish
    // that state change, and the sink would hold its streaming thread for good.
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(replacement), "async"))
      g_object_set(replacement, "async", FALSE, nullptr);
    gst_bin_add(parent, replacement);
    linked = true;
    for (auto& [padName, peer] : links) {
      g_autoptr(GstPad) pad = gst_element_get_static_pad(replacement, padName.c_str());
      linked = linked && pad &&
               GST_PAD_LINK_SUCCESSFUL(GST_PAD_IS_SRC(pad) ? gst_pad_link(pad, peer) : gst_pad_link(peer, pad));
    }
    if (linked)
      gst_element_sync_state_with_parent(replacement);
    else
      gst_bin_remove(parent, replacement);
  }
};

GstPadProbeReturn SwapWhenIdle(GstPad*, GstPadProbeInfo*, gpointer data) {
  return util::NoThrow("an element swap", GST_PAD_PROBE_REMOVE, [&] {
    static_cast<Swap*>(data)->run();
    return GST_PAD_PROBE_REMOVE;
  });
}

}  // namespace

bool SwapElement(GstElement* pipeline, const char* name, GstElement* replacement) {
  gst_object_ref_sink(replacement);
  GstElement* old = gst_bin_get_by_name(GST_BIN(pipeline), name);
  GstObject* parent = old ? gst_object_get_parent(GST_OBJECT(old)) : nullptr;
  if (!parent) {
    if (old) gst_object_unref(old);
    gst_object_unref(replacement);
    return false;
  }
  auto* swap = new Swap{old, replacement, GST_BIN(parent), name, {}};
  GstPad* upstream = nullptr;  // where data comes into the old element from
  GstIterator* pads = gst_element_iterate_pads(old);
  GValue item = G_VALUE_INIT;
  while (gst_iterator_next(pads, &item) == GST_ITERATOR_OK) {
    auto* pad = GST_PAD(g_value_get_object(&item));
    if (GstPad* peer = gst_pad_get_peer(pad)) {
      swap->links.emplace_back(GST_PAD_NAME(pad), peer);
      if (GST_PAD_IS_SINK(pad)) upstream = peer;
    }
    g_value_reset(&item);
  }
  g_value_unset(&item);
  gst_iterator_free(pads);

  if (!upstream) {
    // A source: stopping it stops its own data; the elements after it wait for the new one.
    swap->run();
    bool linked = swap->linked;
    delete swap;
    return linked;
  }
  // A sink or filter: the data coming in must not find it stopping (the sender would see "flushing"
  // and stop for good), so it is swapped while nothing passes: now if idle, else after this buffer.
  gst_pad_add_probe(upstream, GST_PAD_PROBE_TYPE_IDLE, SwapWhenIdle, swap,
                    [](gpointer data) { delete static_cast<Swap*>(data); });
  return true;
}

}  // namespace quelvo::live
