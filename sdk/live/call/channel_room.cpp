#include "live/call/channel_room.h"

#include <glib.h>

namespace quelvo::live {
namespace {

// HMAC-SHA256 keyed with the application id over a purpose and the channel name, in hex.
std::string Derive(const std::string& appId, const char* purpose, const std::string& channel) {
  std::string text = std::string(purpose) + '\n' + channel;
  gchar* digest = g_compute_hmac_for_data(G_CHECKSUM_SHA256, reinterpret_cast<const guchar*>(appId.data()),
                                          appId.size(), reinterpret_cast<const guchar*>(text.data()), text.size());
  std::string hex = digest;
  g_free(digest);
  return hex;
}

}  // namespace

ChannelRoom RoomForChannel(const std::string& appId, const std::string& channel) {
  return {"qv-" + Derive(appId, "room", channel).substr(0, 32), Derive(appId, "pin", channel),
          Derive(appId, "secret", channel)};
}

}  // namespace quelvo::live
