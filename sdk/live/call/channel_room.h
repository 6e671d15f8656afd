// How a channel maps onto a server room. The application id is a credential: it never goes to the
// server. Rooms are named from a keyed hash of the channel name, so two application ids never meet in
// one room, and joining needs a pin that only holders of the application id can compute. Managing the
// room (changing, recording or destroying it) needs a secret that nobody keeps: a random one, sent once
// with the request that creates the room.
#pragma once

#include <cstddef>
#include <string>

namespace quelvo::live {

// How many users may publish in one room.
constexpr std::size_t kPublishersPerRoom = 16;

struct ChannelRoom {
  std::string room;  // the room's id on the server
  std::string pin;   // needed to join
};

ChannelRoom RoomForChannel(const std::string& appId, const std::string& channel);
// A fresh secret for creating a room, forgotten once the request is sent.
std::string NewRoomSecret();

}  // namespace quelvo::live
