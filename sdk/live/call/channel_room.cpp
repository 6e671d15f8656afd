#include "live/call/channel_room.h"

#include <glib.h>

#include <cstdio>
#include <random>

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
  return {"qv-" + Derive(appId, "room", channel).substr(0, 32), Derive(appId, "pin", channel)};
}

std::string NewRoomSecret() {
  std::random_device random;  // the system's random source
  std::string hex;
  for (int i = 0; i < 8; ++i) {
    char word[9];
    std::snprintf(word, sizeof word, "%08x", static_cast<unsigned>(random()));
    hex += word;
  }
  return hex;
}

}  // namespace quelvo::live
