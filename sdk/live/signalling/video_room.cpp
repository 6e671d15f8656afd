/*
 * Turns each call into a JSON request body and hands it to the one JanusSession with the handle it
 * is for. What comes back passes through Read or the handler set in onEvents, so callers see plain
 * structs instead of JSON. A handle from attach comes first. A sender then joins as publisher and
 * publishes its offer; a receiver joins as subscriber, gets the server's offer and replies to it
 * with start.
 */
#include "live/signalling/video_room.h"

#include <utility>

#include "live/signalling/janus_session.h"
#include "live/signalling/room_json.h"

namespace quelvo::live {
namespace {

// Every request body begins here; the caller adds its own fields and then moves the body into the
// session.
JsonPtr Request(const char* name) {
  JsonPtr body = NewJson();
  json_object_set_string_member(body.get(), "request", name);
  return body;
}

// The session description travels beside the body, not in it, so it is an object of its own.
JsonPtr Jsep(const char* type, const std::string& sdp) {
  JsonPtr jsep = NewJson();
  json_object_set_string_member(jsep.get(), "type", type);
  json_object_set_string_member(jsep.get(), "sdp", sdp.c_str());
  return jsep;
}

// A list of one stream, {"feed": feed} or {"mid": mid, "send": send}, as a request's "streams".
void SetStreams(JsonObject* body, JsonObject* stream) {
  // Each add hands ownership on: the array takes the stream and the body takes the array. The
  // caller must not free the stream it passed in.
  JsonArray* streams = json_array_new();
  json_array_add_object_element(streams, stream);
  json_object_set_array_member(body, "streams", streams);
}

// Wraps done so that it receives the parsed answer. The answer is passed by reference for the
// length of the call; a callback that needs it later copies it.
JanusSession::Reply Read(VideoRoom::Answer done) {
  return [done = std::move(done)](JsonObject* answer) { done(ReadRoomAnswer(answer)); };
}

// The room goes out as a JSON string, as do user ids and feeds; the plugin accepts these only when
// it is configured for string ids.
void SetRoom(JsonObject* body, const std::string& room, const std::string& pin) {
  json_object_set_string_member(body, "room", room.c_str());
  json_object_set_string_member(body, "pin", pin.c_str());
}

}  // namespace

VideoRoom::VideoRoom(ControlLoop& loop, sdk::EngineLog& log) : session_(std::make_unique<JanusSession>(loop, log)) {}

// Defined here because unique_ptr needs the complete JanusSession to delete it, and the header
// only declares that class.
VideoRoom::~VideoRoom() = default;

void VideoRoom::open(const SignallingSettings& server, std::function<void(bool ok, const std::string& why)> ready,
                     std::function<void()> onLost) {
  session_->open(server, std::move(ready), std::move(onLost));
}

void VideoRoom::resume(std::function<void(SessionOutcome)> done, std::function<void()> onLost) {
  session_->resume(std::move(done), std::move(onLost));
}

std::int64_t VideoRoom::lastHeardUs() const { return session_->lastHeardUs(); }

void VideoRoom::attach(std::function<void(Handle handle)> done) { session_->attach(std::move(done)); }

void VideoRoom::onEvents(Handle handle, Events events) {
  session_->onHandleEvents(handle,
                           [events = std::move(events)](JsonObject* message) { events(ReadHandleEvent(message)); });
}

void VideoRoom::detach(Handle handle) { session_->detach(handle); }

void VideoRoom::trickle(Handle handle, const std::string& candidate, unsigned mline) {
  // The end of the candidates is a message of its own, and mline plays no part in it.
  if (candidate.empty())
    session_->trickleCompleted(handle);
  else
    session_->trickle(handle, candidate, mline);
}

void VideoRoom::exists(Handle handle, const std::string& room, Answer done) {
  JsonPtr body = Request("exists");
  json_object_set_string_member(body.get(), "room", room.c_str());
  // No description goes along, and false marks a request whose acknowledgement already holds the
  // answer; requests answered by a later event pass true.
  session_->message(handle, std::move(body), nullptr, false, Read(std::move(done)));
}

void VideoRoom::create(Handle handle, const NewRoom& room, Answer done) {
  JsonPtr body = Request("create");
  SetRoom(body.get(), room.room, room.pin);
  // Nobody may change, record or destroy a room that others are in: its secret is known to no one.
  json_object_set_string_member(body.get(), "secret", room.secret.c_str());
  json_object_set_boolean_member(body.get(), "lock_record", TRUE);
  // A private room is left out of the plugin's room listing but can still be reached by its name.
  json_object_set_boolean_member(body.get(), "is_private", TRUE);
  json_object_set_int_member(body.get(), "publishers", static_cast<gint64>(room.publishers));
  // Users are announced when they enter, before they publish: a text waits for them too.
  json_object_set_boolean_member(body.get(), "notify_joining", TRUE);
  // These must match what the publisher's pipeline encodes, VP8 and Opus; change them together.
  json_object_set_string_member(body.get(), "videocodec", "vp8");
  json_object_set_string_member(body.get(), "audiocodec", "opus");
  // The server tells every receiver that the audio carries redundancy for lost packets.
  json_object_set_boolean_member(body.get(), "opus_fec", TRUE);
  session_->message(handle, std::move(body), nullptr, false, Read(std::move(done)));
}

void VideoRoom::joinAsPublisher(Handle handle, const std::string& room, const std::string& pin, const std::string& id,
                                const std::string& display, Answer done) {
  JsonPtr body = Request("join");
  json_object_set_string_member(body.get(), "ptype", "publisher");
  SetRoom(body.get(), room, pin);
  // The id chosen here is what others pass as feed to receive this user.
  json_object_set_string_member(body.get(), "id", id.c_str());
  json_object_set_string_member(body.get(), "display", display.c_str());
  session_->message(handle, std::move(body), nullptr, true, Read(std::move(done)));
}

void VideoRoom::publish(Handle handle, const std::string& offer, Answer done) {
  session_->message(handle, Request("publish"), Jsep("offer", offer), true, Read(std::move(done)));
}

void VideoRoom::unpublish(Handle handle, Answer done) {
  // Ends only the sending: the handle stays joined to the room and can publish again.
  session_->message(handle, Request("unpublish"), nullptr, true, Read(std::move(done)));
}

void VideoRoom::listParticipants(Handle handle, const std::string& room, Answer done) {
  JsonPtr body = Request("listparticipants");
  json_object_set_string_member(body.get(), "room", room.c_str());
  session_->message(handle, std::move(body), nullptr, false, Read(std::move(done)));
}

void VideoRoom::joinAsSubscriber(Handle handle, const std::string& room, const std::string& pin,
                                 const std::string& feed, Answer done) {
  JsonPtr body = Request("join");
  json_object_set_string_member(body.get(), "ptype", "subscriber");
  SetRoom(body.get(), room, pin);
  JsonObject* stream = json_object_new();
  json_object_set_string_member(stream, "feed", feed.c_str());
  SetStreams(body.get(), stream);
  session_->message(handle, std::move(body), nullptr, true, Read(std::move(done)));
}

void VideoRoom::start(Handle handle, const std::string& answer, Answer done) {
  // The roles are the reverse of publish: here the server made the offer, and media flows once it
  // has this answer.
  session_->message(handle, Request("start"), Jsep("answer", answer), true, Read(std::move(done)));
}

void VideoRoom::configure(Handle handle, const std::string& mid, bool send, Answer done) {
  JsonPtr body = Request("configure");
  JsonObject* stream = json_object_new();
  json_object_set_string_member(stream, "mid", mid.c_str());
  // For mid "1" and send false the body's streams are [{"mid": "1", "send": false}]. The stream is
  // paused without a new description, so true resumes it just as simply.
  json_object_set_boolean_member(stream, "send", send);
  SetStreams(body.get(), stream);
  session_->message(handle, std::move(body), nullptr, true, Read(std::move(done)));
}

}  // namespace quelvo::live
