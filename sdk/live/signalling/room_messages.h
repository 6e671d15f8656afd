// The VideoRoom plugin's messages as a call reads and writes them, typed: the room's users, the
// answers to requests, the events of a handle, a new room's settings. Every participant is a user of
// the call, known by a uid: an id in plain decimal is that uid; any other id (a browser often lets the
// server choose a string) maps to a uid in the upper half of the range, the same on every engine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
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

// What a room event ("event" on the publishing handle) says of the room's users.
struct RoomEvent {
  Participants publishers;        // users with media to receive
  Participants joining;           // users who entered, not yet publishing
  std::vector<std::string> gone;  // ids of users who stopped publishing or left
};

// What the server answered a request.
struct RoomAnswer {
  bool answered = false;  // false: no answer came in time, or the connection went
  std::int64_t errorCode = 0;
  std::string error;
  std::string videoroom;               // the plugin's word for the answer: "joined", "participants", ...
  std::optional<std::string> sdp;      // the session description that came with it
  Participants attendees, publishers;  // of a "joined": users in the room, without and with media
  Participants participants;           // of a "participants" list
  bool exists = false;                 // of an "exists": whether the room is there
};

// What the server sends on its own for a handle.
struct HandleEvent {
  enum class Kind {
    Candidate,  // one of the server's ICE candidates (the end of them is not told)
    MediaUp,    // the connection carries media ("webrtcup")
    HangUp,     // the server closed the connection
    Room,       // the room's users changed
    Other,
  };
  Kind kind = Kind::Other;
  unsigned mline = 0;
  std::string candidate;
  std::string reason;  // of a hang-up
  RoomEvent room;
};

// A room to be made.
struct NewRoom {
  std::string room, pin, secret;
  std::size_t publishers = 0;
};

// The uid a server participant id stands for; 0 for an empty id.
rtc::uid_t UidForParticipantId(const std::string& id);

}  // namespace quelvo::live
