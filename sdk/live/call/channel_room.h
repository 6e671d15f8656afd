// How a channel maps onto a server room. The application id is a credential: it never goes to the
// server. Rooms are named from a keyed hash of the channel name, so two application ids never meet in
// one room, and joining needs a pin that only holders of the application id can compute; managing the
// room (changing or destroying it) needs a separate secret derived the same way.
#pragma once

#include <string>

namespace quelvo::live {

struct ChannelRoom {
  std::string room;    // the room's id on the server
  std::string pin;     // needed to join
  std::string secret;  // needed to change or destroy the room
};

ChannelRoom RoomForChannel(const std::string& appId, const std::string& channel);

}  // namespace quelvo::live
