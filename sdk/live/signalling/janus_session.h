// One signalling connection to the channel server: a WebSocket ("janus-protocol") carrying one Janus
// session, its plugin handles, requests with their replies, keepalives, and the events the server
// sends on its own. Everything here runs on the control thread (libsoup is not thread-safe).
#pragma once

#include <glib-object.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/engine_log.h"
#include "live/loop/control_loop.h"
#include "live/loop/liveness.h"
#include "live/signalling/json_message.h"
#include "live/signalling/session_settings.h"

// libsoup stays out of this header: its GIO headers clash with Qt's keywords in the program's files.
typedef struct _SoupSession SoupSession;
typedef struct _SoupWebsocketConnection SoupWebsocketConnection;
typedef struct _GCancellable GCancellable;
typedef struct _GAsyncResult GAsyncResult;

namespace quelvo::live {

class JanusSession {
 public:
  using Handle = std::int64_t;
  // The server's answer: "success", "event" or "error" message; nullptr when none came in time or the
  // connection went away.
  using Reply = std::function<void(JsonObject* answer)>;
  // A message the server sent on its own for a handle ("event", "trickle", "webrtcup", "hangup", ...).
  using HandleEvents = std::function<void(JsonObject* message)>;

  using Outcome = SessionOutcome;

  JanusSession(ControlLoop& loop, sdk::EngineLog& log);
  // Ends the session at the server when the connection is up (its handles leave their rooms at once,
  // whatever time the server keeps sessions for a client to come back), and closes without calling onLost.
  ~JanusSession();
  JanusSession(const JanusSession&) = delete;
  JanusSession& operator=(const JanusSession&) = delete;

  // Connects (to the first of the server's addresses that takes the connection, each given 10 s) and
  // creates the session; ready(true) when requests can be made. onLost is called once when an open
  // session goes away (connection closed, keepalive unanswered, session timed out). ready(false) may
  // come before open returns, and may end this session; it comes within 10 s when the server takes the
  // connection and never answers.
  void open(const SignallingSettings& server, std::function<void(bool ok, const std::string& why)> ready,
            std::function<void()> onLost);
  // After onLost: connects again, through the same addresses from the first, and claims the same
  // session, which the server keeps for a while with its handles, and their media flowing. Ready:
  // requests can be made again (events the server sent meanwhile are lost); Refused: the server no
  // longer holds the session (another server may have taken the connection); Unreachable: no
  // connection came through, at once or within 5 s at any address.
  void resume(std::function<void(Outcome)> done, std::function<void()> onLost);
  // When the server last sent anything: that it reaches us.
  std::int64_t lastHeardUs() const { return lastHeardUs_; }

  // Attaches the VideoRoom plugin; the handle comes with the reply (0 on failure).
  void attach(std::function<void(Handle handle)> done);
  // Sends a plugin message (body, optional jsep). waitForEvent: the answer is the plugin's event that
  // follows the acknowledgement.
  void message(Handle handle, JsonPtr body, JsonPtr jsep, bool waitForEvent, Reply done);
  void trickle(Handle handle, const std::string& candidate, unsigned mline);
  void trickleCompleted(Handle handle);
  void detach(Handle handle);
  void onHandleEvents(Handle handle, HandleEvents events) { handleEvents_[handle] = std::move(events); }

  // A text from the server, as the connection delivers it: a reply, a handle's event, or noise.
  void receive(const char* text, std::size_t length);

 private:
  struct Pending {
    Reply done;
    bool waitForEvent;
    unsigned timeout;
  };
  // What a connection attempt's callback needs: the attempt's cancellable tells it whether the session
  // still waits for it.
  struct Attempt {
    JanusSession* session;
    GCancellable* cancellable;
  };
  // Tries the addresses in order, each for giveUpAfterMs; Unreachable when none was through.
  void connect(unsigned giveUpAfterMs);
  void connectTo(std::size_t address);
  // The attempt failed: the next address, or Unreachable after the last.
  void notConnected(const std::string& why);
  // Cancels the connection attempt under way, if any.
  void endAttempt();
  // The first request on a new connection: create a session, or claim the one held.
  void begin();
  void send(JsonPtr request, Reply done = nullptr, bool waitForEvent = false);
  void sendTrickle(Handle handle, JsonPtr candidate);
  void answer(const std::string& transaction, JsonObject* message);
  void lost(const char* why);
  void closeConnection();
  static void OnConnected(GObject* source, GAsyncResult* result, gpointer self);
  static void OnMessage(SoupWebsocketConnection*, gint type, GBytes* message, gpointer self);
  static void OnClosed(SoupWebsocketConnection*, gpointer self);

  ControlLoop& loop_;
  sdk::EngineLog& log_;
  SoupSession* soup_;
  GCancellable* attempt_ = nullptr;  // of the connection being made
  unsigned attemptTimer_ = 0;
  unsigned attemptMs_ = 0;
  std::vector<std::string> addresses_;  // of the servers, in the order they are tried
  std::size_t attemptAddress_ = 0;
  std::string room_;
  SoupWebsocketConnection* connection_ = nullptr;
  std::int64_t session_ = 0;
  unsigned keepalive_ = 0;
  std::uint64_t nextTransaction_ = 1;
  std::map<std::string, Pending> pending_;
  std::map<Handle, HandleEvents> handleEvents_;
  std::function<void(Outcome, const std::string& why)> ready_;
  std::function<void()> onLost_;
  std::int64_t lastHeardUs_ = 0;
  Liveness liveness_;  // answers that come after the session ended are dropped
};

}  // namespace quelvo::live
