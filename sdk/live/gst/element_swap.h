// Moves a playing pipeline to another device: one element is replaced while the rest plays on.
#pragma once

#include <gst/gst.h>

namespace quelvo::live {

// Replaces the element named name inside pipeline with replacement (taken over; it gets the same name
// and the old one's links). The old element stops first, so no data flows through it any more. An
// element that receives data is swapped when no data is passing (at once, or after the current
// buffer, on the streaming thread). False (replacement dropped) when there is no such element or a
// source cannot be linked.
bool SwapElement(GstElement* pipeline, const char* name, GstElement* replacement);

}  // namespace quelvo::live
