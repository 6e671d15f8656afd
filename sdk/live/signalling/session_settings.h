// What a signalling session is opened with, and how opening or resuming it ends.
#pragma once

#include <string>

namespace quelvo::live {

// Where the signalling goes and what the connection must prove.
struct SignallingSettings {
  // ws://host:port or wss://host:port; or several, separated by commas (two proxies, or a fallback),
  // tried in order, the next one when a connection cannot be made.
  std::string url;
  // A plain ws:// connection to another machine carries the room's pin in the clear: refused unless
  // the user has accepted that.
  bool unencryptedAccepted = false;
  // A PEM file of the certificate authorities that vouch for a wss:// server; empty: the system's.
  std::string certificateAuthorities;
  // The room the connection is for, asked for in its address (room=): a proxy in front of several
  // servers places the room's connections by it. Empty: none asked for.
  std::string room;
};

// How opening or resuming a session ended: Unreachable when no server answered, Refused when it said
// no.
enum class SessionOutcome { Ready, Unreachable, Refused };

}  // namespace quelvo::live
