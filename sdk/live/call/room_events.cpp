/*
 * Turns the room's JSON into uids: lists of participants and single events both go through
 * UidFromParticipantId, whose 0 means that an id gives no uid.
 */
#include "live/call/room_events.h"

#include <cstdlib>

#include "live/signalling/json_message.h"

namespace quelvo::live {
namespace {

void Add(Participants& to, JsonObject* participant) {
  rtc::uid_t uid = UidFromParticipantId(JsonString(participant, "id"));
  if (uid)
    to.uids.push_back(uid);
  else
    ++to.ignored;
}

}  // namespace

rtc::uid_t UidFromParticipantId(const std::string& id) {
  // Ten digits hold any 32-bit uid and cannot overflow the parse below. Refusing a leading 0 keeps
  // "07" from becoming the same uid as "7".
  if (id.empty() || id.size() > 10 || id.find_first_not_of("0123456789") != std::string::npos || id[0] == '0') return 0;
  unsigned long long value = std::strtoull(id.c_str(), nullptr, 10);
  // "4294967295" is the last id accepted; "4294967296" gives 0.
  return value <= 0xffffffffULL ? static_cast<rtc::uid_t>(value) : 0;
}

Participants ReadParticipants(JsonArray* list) {
  Participants participants;
  for (guint i = 0; list && i < json_array_get_length(list); ++i) {
    JsonNode* node = json_array_get_element(list, i);
    // Elements that are not objects are skipped without counting as ignored.
    if (JSON_NODE_HOLDS_OBJECT(node)) Add(participants, json_node_get_object(node));
  }
  return participants;
}

RoomEvent ReadRoomEvent(JsonObject* data) {
  RoomEvent event;
  event.publishers = ReadParticipants(JsonList(data, "publishers"));
  if (JsonObject* joining = JsonChild(data, "joining")) Add(event.joining, joining);
  for (const char* gone : {"unpublished", "leaving"})
    if (rtc::uid_t uid = UidFromParticipantId(JsonString(data, gone))) event.gone.push_back(uid);
  return event;
}

}  // namespace quelvo::live
