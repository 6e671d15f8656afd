/*
 * Keeps one session on a Janus server over a WebSocket. open checks the addresses and tries them
 * in turn, and begin then creates the session, or claims the one already held when resume has made
 * a new connection. Each request carries a transaction number; receive uses it to find the waiting
 * reply in pending_, and passes other messages to the handler of the plugin handle that sent them.
 * A reply gets null when no answer came. Losing an open connection ends the waiting requests and
 * then calls onLost, but keeps the session id, so that resume can claim it. Everything runs on the
 * control thread.
 */
#include "live/signalling/janus_session.h"

#include <libsoup/soup.h>

#include "common/steady_clock.h"
#include "live/signalling/server_address.h"
#include "quelvo/no_throw.h"

namespace quelvo::live {
namespace {

constexpr unsigned kReplyTimeoutMs = 10000;
// A server that stops answering is noticed within two of these.
constexpr unsigned kKeepaliveMs = 4000;
// A connection begun while the network is down waits out TCP's doubling pauses between its tries, so
// that it could come through seconds after the network is back (a cut of 25 s: 6 s after). An attempt
// to come back that is not through in this time is given up, and the next one starts afresh.
constexpr unsigned kResumeAttemptMs = 5000;
// A first connection has as long as any answer from the server: a server that takes the connection
// and never answers fails the join with a reason, instead of leaving it waiting for good.
constexpr unsigned kFirstAttemptMs = kReplyTimeoutMs;
// The largest message taken from the server: an offer for a full room is some tens of kilobytes. A
// larger one closes the connection (and the call tries to come back).
constexpr guint64 kMaxMessageBytes = 1 << 20;

// Only a loopback address written out, or the name every system keeps for it: any other name may
// resolve anywhere, whatever it looks like.
bool OnThisMachine(const std::string& host) {
  if (host == "localhost") return true;
  GInetAddress* address = g_inet_address_new_from_string(host.c_str());
  if (!address) return false;
  bool loopback = g_inet_address_get_is_loopback(address);
  g_object_unref(address);
  return loopback;
}

// Why a connection to url must not be made; empty when it may.
std::string Refusal(const std::string& url, bool unencryptedAccepted) {
  GUri* uri = g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, nullptr);
  if (!uri) return "the server address " + url + " is not a WebSocket URL";
  std::string scheme = g_uri_get_scheme(uri), host = g_uri_get_host(uri) ? g_uri_get_host(uri) : "";
  g_uri_unref(uri);
  if (scheme == "wss") return "";
  if (scheme != "ws") return "the server address " + url + " is not a WebSocket URL";
  // Plain ws is accepted to this machine, or anywhere once the settings say so.
  if (OnThisMachine(host) || unencryptedAccepted) return "";
  return "the channel server " + url +
         " would be reached unencrypted, with the room's pin readable on the way: use wss://, or set "
         "QUELVO_SERVER_UNENCRYPTED=accept";
}

// Why the connections must not be made; empty when they may.
std::string Refusal(const std::vector<std::string>& addresses, bool unencryptedAccepted) {
  if (addresses.empty()) return "no channel server address is given";
  // One bad address refuses the whole list, even if an earlier one would have connected: a later
  // address is a fallback that may be used at any time.
  for (const std::string& address : addresses) {
    std::string refusal = Refusal(address, unencryptedAccepted);
    if (!refusal.empty()) return refusal;
    // Built only to see whether libsoup takes the address, since connectTo uses its request
    // without a check.
    SoupMessage* request = soup_message_new("GET", address.c_str());
    if (!request) return "the server address " + address + " is not a WebSocket URL";
    g_object_unref(request);
  }
  return "";
}

}  // namespace

JanusSession::JanusSession(ControlLoop& loop, sdk::EngineLog& log)
    : loop_(loop), log_(log), soup_(soup_session_new()) {}

// Tells the server to drop the session, then silences everything that could still call back.
// Requests that are waiting are dropped without a reply, unlike in lost().
JanusSession::~JanusSession() {
  if (connection_ && session_ && soup_websocket_connection_get_state(connection_) == SOUP_WEBSOCKET_STATE_OPEN) {
    JsonPtr destroy = NewJson();
    json_object_set_string_member(destroy.get(), "janus", "destroy");
    // Has to come before closeConnection, because send() needs the open connection.
    send(std::move(destroy));
  }
  liveness_.renew();
  onLost_ = nullptr;
  endAttempt();
  closeConnection();
  // The timeouts capture this and would otherwise fire on a destroyed session.
  for (auto& [transaction, pending] : pending_) loop_.cancel(pending.timeout);
  g_object_unref(soup_);
}

// A refusal calls ready before open returns; otherwise ready is called later from the loop. ready
// hears only true or false, so Refused and Unreachable differ just in the text.
void JanusSession::open(const SignallingSettings& server, std::function<void(bool, const std::string&)> ready,
                        std::function<void()> onLost) {
  loop_.assertOnLoopThread();
  onLost_ = std::move(onLost);
  addresses_ = ServerList(server.url);
  std::string refusal = Refusal(addresses_, server.unencryptedAccepted);
  if (refusal.empty() && !server.certificateAuthorities.empty()) {
    GError* error = nullptr;
    GTlsDatabase* authorities = g_tls_file_database_new(server.certificateAuthorities.c_str(), &error);
    if (authorities) {
      // Set on the soup session, so it also holds for the connections resume makes later.
      soup_session_set_tls_database(soup_, authorities);
      g_object_unref(authorities);
    } else {
      refusal =
          "the certificate authorities in " + server.certificateAuthorities + " cannot be read: " + error->message;
      g_error_free(error);
    }
  }
  if (!refusal.empty()) {
    addresses_.clear();
    ready(false, refusal);
    return;
  }
  room_ = server.room;
  ready_ = [ready = std::move(ready)](Outcome outcome, const std::string& why) {
    ready(outcome == Outcome::Ready, why);
  };
  connect(kFirstAttemptMs);
}

// Needs an earlier open that was not refused: the addresses, the room and the session id come from
// there. done gets the outcome itself, because a session the server no longer holds (Refused)
// calls for something else than a server out of reach.
void JanusSession::resume(std::function<void(Outcome)> done, std::function<void()> onLost) {
  loop_.assertOnLoopThread();
  onLost_ = std::move(onLost);
  ready_ = [done = std::move(done)](Outcome outcome, const std::string&) { done(outcome); };
  connect(kResumeAttemptMs);
}

// The limit is for each address, not for the whole list: with two addresses, connecting during a
// resume can take 2 x 5000 ms. The search starts at the first address each time, whichever one
// worked before.
void JanusSession::connect(unsigned giveUpAfterMs) {
  attemptMs_ = giveUpAfterMs;
  connectTo(0);
}

void JanusSession::connectTo(std::size_t address) {
  endAttempt();
  attemptAddress_ = address;
  attempt_ = g_cancellable_new();
  SoupMessage* request = soup_message_new("GET", WithRoom(addresses_[address], room_).c_str());
  char* protocols[] = {const_cast<char*>("janus-protocol"), nullptr};
  // The callback comes even for a cancelled attempt, perhaps after the session is gone. It
  // therefore holds its own reference to the cancellable and learns from that whether the session
  // may be touched.
  soup_session_websocket_connect_async(soup_, request, nullptr, protocols, G_PRIORITY_DEFAULT, attempt_, OnConnected,
                                       new Attempt{this, G_CANCELLABLE(g_object_ref(attempt_))});
  g_object_unref(request);
  attemptTimer_ = loop_.after(attemptMs_, [this] {
    // Cleared first, so that endAttempt does not cancel the timer that is running now.
    attemptTimer_ = 0;
    notConnected("the channel server did not answer in time");
  });
}

// Goes on to the next address or reports the failure. With two addresses, a failure at 0 tries 1
// (0 + 1 < 2); a failure at 1 has none left and ends in Unreachable.
void JanusSession::notConnected(const std::string& why) {
  endAttempt();
  if (attemptAddress_ + 1 < addresses_.size()) {
    log_.write("signalling: %s at %s; trying %s", why.c_str(), addresses_[attemptAddress_].c_str(),
               addresses_[attemptAddress_ + 1].c_str());
    return connectTo(attemptAddress_ + 1);
  }
  // Moved out before the call, since the receiver may start a new attempt, which sets ready_
  // again, or end the session.
  auto ready = std::move(ready_);
  ready(Outcome::Unreachable, addresses_.size() > 1 ? why + " (at every address)" : why);
}

// Harmless when no attempt is running. Cancelling marks the attempt as given up for OnConnected,
// which still runs for it.
void JanusSession::endAttempt() {
  if (attemptTimer_) loop_.cancel(attemptTimer_);
  attemptTimer_ = 0;
  if (!attempt_) return;
  g_cancellable_cancel(attempt_);
  g_object_unref(attempt_);
  attempt_ = nullptr;
}

void JanusSession::OnConnected(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Attempt> attempt(static_cast<Attempt*>(data));
  util::NoThrow("the signalling connection", [&] {
    GError* error = nullptr;
    SoupWebsocketConnection* connection = soup_session_websocket_connect_finish(SOUP_SESSION(source), result, &error);
    // Read before endAttempt below, which cancels this same cancellable even when the connection
    // succeeded.
    bool givenUp = g_cancellable_is_cancelled(attempt->cancellable);
    g_object_unref(attempt->cancellable);
    if (givenUp) {
      // The session ended, or gave this attempt up and may be making another: it is not touched.
      if (connection) g_object_unref(connection);
      if (error) g_error_free(error);
      return;
    }
    JanusSession* self = attempt->session;
    self->endAttempt();
    if (!connection) {
      std::string why = error->message;
      g_error_free(error);
      return self->notConnected("cannot connect to the channel server: " + why);
    }
    // The session now owns this reference; closeConnection gives it back.
    self->connection_ = connection;
    soup_websocket_connection_set_max_incoming_payload_size(connection, kMaxMessageBytes);
    g_signal_connect(connection, "message", G_CALLBACK(OnMessage), self);
    g_signal_connect(connection, "closed", G_CALLBACK(OnClosed), self);
    self->begin();
  });
}

void JanusSession::begin() {
  // The id outlives a lost connection, so it is 0 only until the first create has succeeded.
  // send() adds it to the request, which tells the server what to claim.
  bool claiming = session_ != 0;
  JsonPtr request = NewJson();
  json_object_set_string_member(request.get(), "janus", claiming ? "claim" : "create");
  send(std::move(request), liveness_.guard([this, claiming](JsonObject* answer) {
    auto ready = std::move(ready_);
    bool accepted = JsonString(answer, "janus") == "success";
    if (!accepted || (!claiming && !JsonChild(answer, "data"))) {
      // Closing first clears connection_, so a later lost() finds nothing to do and the failure is
      // reported once, through ready.
      closeConnection();
      if (!answer) return ready(Outcome::Unreachable, "the channel server did not answer");
      return ready(Outcome::Refused, claiming ? "the channel server no longer holds the session"
                                              : "the channel server refused a session");
    }
    if (!claiming) session_ = JsonInt(JsonChild(answer, "data"), "id");
    // A nonzero keepalive_ also marks the session as open: lost() reads it to decide whether
    // onLost is due.
    keepalive_ = loop_.every(kKeepaliveMs, [this] {
      JsonPtr keepalive = NewJson();
      json_object_set_string_member(keepalive.get(), "janus", "keepalive");
      send(std::move(keepalive), liveness_.guard([this](JsonObject* answer) {
        if (!answer) lost("the server stopped answering");
      }));
      return true;
    });
    ready(Outcome::Ready, "");
  }));
}

// With done given, it is called once, with the answer or with null, unless the session is
// destroyed first. Without done the request is fire and forget, and is dropped silently when there
// is no open connection.
void JanusSession::send(JsonPtr request, Reply done, bool waitForEvent) {
  loop_.assertOnLoopThread();
  if (!connection_ || soup_websocket_connection_get_state(connection_) != SOUP_WEBSOCKET_STATE_OPEN) {
    // Posted and not called here, so that a caller never gets its reply while still inside send().
    if (done) loop_.post([done] { done(nullptr); });
    return;
  }
  // The count goes on across connections, so a late answer to an old request cannot match a new
  // one.
  std::string transaction = std::to_string(nextTransaction_++);
  json_object_set_string_member(request.get(), "transaction", transaction.c_str());
  if (session_) json_object_set_int_member(request.get(), "session_id", session_);
  if (done) {
    unsigned timeout = loop_.after(kReplyTimeoutMs, [this, transaction] {
      auto it = pending_.find(transaction);
      if (it == pending_.end()) return;
      Reply late = std::move(it->second.done);
      // Erased before the reply is called, as the reply may send again or end the session.
      pending_.erase(it);
      log_.write("signalling: no answer to request %s", transaction.c_str());
      late(nullptr);
    });
    pending_[transaction] = {std::move(done), waitForEvent, timeout};
  }
  soup_websocket_connection_send_text(connection_, JsonText(request.get()).c_str());
}

void JanusSession::OnMessage(SoupWebsocketConnection*, gint type, GBytes* message, gpointer data) {
  util::NoThrow("a signalling message", [&] {
    if (type != SOUP_WEBSOCKET_DATA_TEXT) return;
    gsize length = 0;
    const auto* text = static_cast<const char*>(g_bytes_get_data(message, &length));
    static_cast<JanusSession*>(data)->receive(text, length);
  });
}

void JanusSession::receive(const char* text, std::size_t length) {
  JsonPtr message = ParseJson(text, length);
  std::string kind = JsonString(message.get(), "janus");
  if (kind.empty()) {
    log_.write("signalling: ignored a message that is not a server message (%zu bytes)", length);
    return;
  }
  lastHeardUs_ = sdk::SteadyMicroseconds();
  std::string transaction = JsonString(message.get(), "transaction");
  auto pending = pending_.find(transaction);
  if (pending != pending_.end()) {
    // This ack only says that the request was taken. The result follows as an event with the same
    // transaction, so the entry and its timeout stay.
    if (kind == "ack" && pending->second.waitForEvent) return;
    answer(transaction, message.get());
    return;
  }
  if (kind == "timeout") return lost("the server ended the session");
  // Acks for requests sent without a reply, such as trickled candidates, end here.
  if (kind == "ack") return;
  auto events = handleEvents_.find(JsonInt(message.get(), "sender"));
  if (events == handleEvents_.end()) {
    log_.write("signalling: ignored \"%s\" for no known handle", kind.c_str());
    return;
  }
  HandleEvents handler = events->second;  // it may detach its own handle
  handler(message.get());
}

// The transaction must be in pending_. A server error is logged and still passed on as the
// message, so a reply has to check the kind as well as null.
void JanusSession::answer(const std::string& transaction, JsonObject* message) {
  auto it = pending_.find(transaction);
  Pending pending = std::move(it->second);
  pending_.erase(it);
  loop_.cancel(pending.timeout);
  if (JsonString(message, "janus") == "error")
    log_.write("signalling: error %lld: %s", static_cast<long long>(JsonInt(JsonChild(message, "error"), "code")),
               JsonString(JsonChild(message, "error"), "reason").c_str());
  pending.done(message);
}

void JanusSession::OnClosed(SoupWebsocketConnection*, gpointer data) {
  util::NoThrow("the signalling close",
                [&] { static_cast<JanusSession*>(data)->lost("the connection to the server closed"); });
}

// Reached from the closed signal, a server timeout and an unanswered keepalive. The first one to
// come clears connection_, and the others then return at once.
void JanusSession::lost(const char* why) {
  if (!connection_) return;
  log_.write("signalling: %s", why);
  // Before the session was open, the first request's answer (none) tells what happened.
  bool wasOpen = keepalive_ != 0;
  closeConnection();
  // Requests still waiting get no answer now rather than after their timeout. Any of these calls may
  // end this session: nothing of it is touched after the first.
  std::function<void()> onLost;
  if (wasOpen) onLost = std::move(onLost_);
  onLost_ = nullptr;
  auto pending = std::move(pending_);
  pending_.clear();
  // All timeouts are cancelled before the first reply runs, because loop_ is a member and may not
  // be reached afterwards. The loop below works on locals only.
  for (auto& [transaction, request] : pending) loop_.cancel(request.timeout);
  for (auto& [transaction, request] : pending) request.done(nullptr);
  if (onLost) onLost();
}

// Does not report anything: the handlers are disconnected before the close, so the closed signal
// cannot come back into lost(). The session id stays.
void JanusSession::closeConnection() {
  if (keepalive_) loop_.cancel(keepalive_);
  keepalive_ = 0;
  if (!connection_) return;
  SoupWebsocketConnection* connection = connection_;
  connection_ = nullptr;
  g_signal_handlers_disconnect_by_data(connection, this);
  if (soup_websocket_connection_get_state(connection) == SOUP_WEBSOCKET_STATE_OPEN)
    soup_websocket_connection_close(connection, SOUP_WEBSOCKET_CLOSE_NORMAL, nullptr);
  g_object_unref(connection);
}

// done gets the new handle's id, or 0 when the server refused or did not answer.
void JanusSession::attach(std::function<void(Handle)> done) {
  JsonPtr request = NewJson();
  json_object_set_string_member(request.get(), "janus", "attach");
  json_object_set_string_member(request.get(), "plugin", "janus.plugin.videoroom");
  send(std::move(request), [done](JsonObject* answer) {
    done(JsonString(answer, "janus") == "success" ? JsonInt(JsonChild(answer, "data"), "id") : 0);
  });
}

// With waitForEvent the reply gets the plugin's event and not the ack before it. body and jsep are
// handed over to the request, which frees them.
void JanusSession::message(Handle handle, JsonPtr body, JsonPtr jsep, bool waitForEvent, Reply done) {
  JsonPtr request = NewJson();
  json_object_set_string_member(request.get(), "janus", "message");
  json_object_set_int_member(request.get(), "handle_id", handle);
  json_object_set_object_member(request.get(), "body", body.release());
  if (jsep) json_object_set_object_member(request.get(), "jsep", jsep.release());
  send(std::move(request), std::move(done), waitForEvent);
}

// mline is the index of the SDP media section the candidate belongs to. No reply is asked for, so
// a candidate that could not be sent is not reported.
void JanusSession::trickle(Handle handle, const std::string& candidate, unsigned mline) {
  JsonPtr body = NewJson();
  json_object_set_string_member(body.get(), "candidate", candidate.c_str());
  json_object_set_int_member(body.get(), "sdpMLineIndex", mline);
  sendTrickle(handle, std::move(body));
}

// Tells the server that no more candidates will follow for this handle.
void JanusSession::trickleCompleted(Handle handle) {
  JsonPtr body = NewJson();
  json_object_set_boolean_member(body.get(), "completed", TRUE);
  sendTrickle(handle, std::move(body));
}

void JanusSession::sendTrickle(Handle handle, JsonPtr candidate) {
  JsonPtr request = NewJson();
  json_object_set_string_member(request.get(), "janus", "trickle");
  json_object_set_int_member(request.get(), "handle_id", handle);
  json_object_set_object_member(request.get(), "candidate", candidate.release());
  send(std::move(request));
}

void JanusSession::detach(Handle handle) {
  // Removed before the server is told: events still on their way for this handle are then logged
  // and ignored. This is also why receive calls a copy of the handler.
  handleEvents_.erase(handle);
  JsonPtr request = NewJson();
  json_object_set_string_member(request.get(), "janus", "detach");
  json_object_set_int_member(request.get(), "handle_id", handle);
  send(std::move(request));
}

}  // namespace quelvo::live
