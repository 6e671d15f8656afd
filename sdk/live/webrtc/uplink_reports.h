// What the server's reports on our streams say, read from webrtcbin's statistics.
#pragma once

#include <gst/gst.h>

#include "live/adapt/send_rate.h"

namespace quelvo::live {

// The server's reports on every stream we send, summed; nothing before the first.
UplinkReports ReadUplinkReports(const GstStructure* stats);

}  // namespace quelvo::live
