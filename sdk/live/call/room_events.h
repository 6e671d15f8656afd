// What the channel server's room messages say about the room's users. A participant id that is not
// a user of this program (not a uid in decimal) is counted as ignored, never returned.
#pragma once

#include <json-glib/json-glib.h>

#include <string>
#include <vector>

#include "quelvo/rtc_base.h"

namespace quelvo::live {

struct Participants {
  std::vector<rtc::uid_t> uids;
  int ignored = 0;
};

// A list of participants ({"id": ...} objects); nullptr reads as none.
Participants ReadParticipants(JsonArray* list);

// A room event's plugin data ("event" on the publishing handle).
struct RoomEvent {
  Participants publishers;       // users with media to receive
  Participants joining;          // users who entered, not yet publishing
  std::vector<rtc::uid_t> gone;  // users who stopped publishing or left
};
RoomEvent ReadRoomEvent(JsonObject* data);

// The uid a server participant id names; 0 when it names none.
rtc::uid_t UidFromParticipantId(const std::string& id);

}  // namespace quelvo::live
