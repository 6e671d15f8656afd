/*
 * Turns the server's JSON into typed values that own their strings, so they outlive the message.
 * Answers and handle events both reach into the plugin's data and share one participant reader. No
 * state is kept, and a missing or mistyped member reads as a default.
 */
#include "live/signalling/room_json.h"

#include "live/signalling/json_message.h"

namespace quelvo::live {
namespace {

// An id sent as a JSON number reads as empty too, so that entry is dropped like one without an id.
void Add(Participants& to, JsonObject* participant) {
  std::string id = JsonString(participant, "id");
  if (id.empty()) return;
  to.push_back({id, UidForParticipantId(id), JsonString(participant, "display") == kEngineDisplay,
                JsonBool(participant, "publisher", false)});
}

}  // namespace

Participants ReadParticipants(JsonArray* list) {
  Participants participants;
  for (guint i = 0; list && i < json_array_get_length(list); ++i) {
    JsonNode* node = json_array_get_element(list, i);
    if (JSON_NODE_HOLDS_OBJECT(node)) Add(participants, json_node_get_object(node));
  }
  return participants;
}

RoomEvent ReadRoomEvent(JsonObject* data) {
  RoomEvent event;
  event.publishers = ReadParticipants(JsonList(data, "publishers"));
  // A single object here, where "publishers" is a list.
  if (JsonObject* joining = JsonChild(data, "joining")) Add(event.joining, joining);
  // An id named under two of these keys is listed twice.
  for (const char* gone : {"unpublished", "leaving", "kicked"}) {
    std::string id = JsonString(data, gone);
    if (!id.empty()) event.gone.push_back(id);
  }
  return event;
}

RoomAnswer ReadRoomAnswer(JsonObject* answer) {
  RoomAnswer read;
  // A null answer passes through both lookups as null, which leaves answered false and the fields
  // below empty.
  JsonObject* data = JsonChild(JsonChild(answer, "plugindata"), "data");
  read.answered = data != nullptr;
  read.errorCode = JsonInt(data, "error_code");
  read.error = JsonString(data, "error");
  read.videoroom = JsonString(data, "videoroom");
  // Without a jsep the sdp stays unset; a jsep lacking the text gives an empty string instead.
  if (JsonObject* jsep = JsonChild(answer, "jsep")) read.sdp = JsonString(jsep, "sdp");
  read.attendees = ReadParticipants(JsonList(data, "attendees"));
  read.publishers = ReadParticipants(JsonList(data, "publishers"));
  read.participants = ReadParticipants(JsonList(data, "participants"));
  read.exists = JsonBool(data, "exists", false);
  return read;
}

HandleEvent ReadHandleEvent(JsonObject* message) {
  HandleEvent event;
  std::string kind = JsonString(message, "janus");
  if (kind == "trickle") {
    JsonObject* candidate = JsonChild(message, "candidate");
    // The end-of-candidates mark returns as Other, so no empty candidate is passed on.
    if (!candidate || JsonBool(candidate, "completed", false)) return event;
    event.kind = HandleEvent::Kind::Candidate;
    event.mline = static_cast<unsigned>(JsonInt(candidate, "sdpMLineIndex"));
    event.candidate = JsonString(candidate, "candidate");
  } else if (kind == "webrtcup") {
    event.kind = HandleEvent::Kind::MediaUp;
  } else if (kind == "hangup") {
    event.kind = HandleEvent::Kind::HangUp;
    event.reason = JsonString(message, "reason");
  } else if (kind == "event") {
    event.kind = HandleEvent::Kind::Room;
    // Without plugin data this is still a Room event, with empty lists.
    event.room = ReadRoomEvent(JsonChild(JsonChild(message, "plugindata"), "data"));
  }
  return event;
}

}  // namespace quelvo::live
