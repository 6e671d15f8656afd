// What the channel server's room messages say about the room's users. Every participant is a user of
// the call, known by a uid: an id in plain decimal is that uid; any other id (a browser often lets the
// server choose a string) maps to a uid in the upper half of the range, the same on every engine.
#pragma once

#include <json-glib/json-glib.h>

#include <string>
#include <vector>

#include "quelvo/rtc_base.h"

namespace quelvo::live {

// What an engine puts in its "display" when it joins: it sends states and waits to be ready for
// texts. Other participants (browsers) do neither.
inline constexpr char kEngineDisplay[] = "quelvo-state/1";

struct Participant {
  std::string id;  // the server's
  rtc::uid_t uid;
  bool engine;      // its display is kEngineDisplay
  bool publishing;  // as a list of the room's participants says ("publisher"); events say it by their list
};
using Participants = std::vector<Participant>;

// A list of participants ({"id": ..., "display": ...} objects); entries without an id are skipped,
// nullptr reads as none.
Participants ReadParticipants(JsonArray* list);

// A room event's plugin data ("event" on the publishing handle).
struct RoomEvent {
  Participants publishers;        // users with media to receive
  Participants joining;           // users who entered, not yet publishing
  std::vector<std::string> gone;  // ids of users who stopped publishing or left
};
RoomEvent ReadRoomEvent(JsonObject* data);

// The uid a server participant id stands for; 0 for an empty id.
rtc::uid_t UidForParticipantId(const std::string& id);

}  // namespace quelvo::live
