// The room's messages read from the server's JSON.
#pragma once

#include <json-glib/json-glib.h>

#include "live/signalling/room_messages.h"

namespace quelvo::live {

// A list of participants ({"id": ..., "display": ...} objects); entries without an id are skipped,
// nullptr reads as none.
Participants ReadParticipants(JsonArray* list);

// A room event's plugin data.
RoomEvent ReadRoomEvent(JsonObject* data);

// The server's answer to a request ("success" or "event" with the plugin's data, or "error"); nullptr
// reads as no answer.
RoomAnswer ReadRoomAnswer(JsonObject* answer);

// A message the server sent on its own for a handle.
HandleEvent ReadHandleEvent(JsonObject* message);

}  // namespace quelvo::live
