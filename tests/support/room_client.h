// A client of the channel server that is no engine, for tests that play a browser or an attacker.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <string>

#include "common/engine_log.h"
#include "live/loop/control_loop.h"
#include "live/signalling/janus_session.h"
#include "live/signalling/json_message.h"

namespace testing_support {

namespace live = quelvo::live;
namespace sdk = quelvo::sdk;

// A client of the channel server that is no engine (as a browser would be), or passes for one by its
// display: it joins a room as a publisher with the id and pin it is given, and sends no media; or it
// makes a room first, or asks whether the server holds one. Its connection asks for the room of its
// first request (room=), as an engine's does.
class RoomClient {
 public:
  // ca: the certificate authorities for a wss:// url (empty: the system's).
  explicit RoomClient(const std::string& url, const std::string& ca = "") : url_(url), ca_(ca) {}
  ~RoomClient() {
    loop_.runAndWait([&] { session_.reset(); });
  }
  // The join's error code (0: joined), or -1 when no answer came.
  std::int64_t join(const std::string& roomId, const std::string& pin, const std::string& id,
                    const std::string& display = "") {
    live::JsonPtr join = live::NewJson();
    json_object_set_string_member(join.get(), "request", "join");
    json_object_set_string_member(join.get(), "ptype", "publisher");
    json_object_set_string_member(join.get(), "room", roomId.c_str());
    json_object_set_string_member(join.get(), "pin", pin.c_str());
    json_object_set_string_member(join.get(), "id", id.c_str());
    if (!display.empty()) json_object_set_string_member(join.get(), "display", display.c_str());
    return ask(roomId, std::move(join), true);
  }
  // Makes the room with this pin (none when empty) and a secret of its own; the error code as join's.
  std::int64_t create(const std::string& roomId, const std::string& pin) {
    live::JsonPtr create = live::NewJson();
    json_object_set_string_member(create.get(), "request", "create");
    json_object_set_string_member(create.get(), "room", roomId.c_str());
    if (!pin.empty()) json_object_set_string_member(create.get(), "pin", pin.c_str());
    json_object_set_string_member(create.get(), "secret", "the squatter's own");
    json_object_set_boolean_member(create.get(), "is_private", true);
    return ask(roomId, std::move(create), false);
  }
  // 1 when the server holds the room, 0 when it does not, -1 when no answer came.
  int exists(const std::string& roomId) {
    live::JsonPtr exists = live::NewJson();
    json_object_set_string_member(exists.get(), "request", "exists");
    json_object_set_string_member(exists.get(), "room", roomId.c_str());
    return static_cast<int>(ask(roomId, std::move(exists), false, [](JsonObject* data) -> std::int64_t {
      if (!data || !json_object_has_member(data, "exists")) return -1;
      return json_object_get_boolean_member(data, "exists") ? 1 : 0;
    }));
  }

 private:
  // What of the plugin's answer tells the outcome; by default its error code (0: none).
  using Outcome = std::function<std::int64_t(JsonObject* data)>;
  static std::int64_t ErrorCode(JsonObject* data) { return live::JsonInt(data, "error_code"); }

  std::int64_t ask(const std::string& roomId, live::JsonPtr body, bool answeredByEvent, Outcome outcome = ErrorCode) {
    // Shared with the replies, which may come after a request that gave up waiting.
    auto answered = std::make_shared<std::promise<std::int64_t>>();
    auto request = std::make_shared<live::JsonPtr>(std::move(body));
    loop_.post([this, roomId, answered, request, answeredByEvent, outcome] {
      auto send = [this, answered, request, answeredByEvent, outcome] {
        session_->message(
            handle_, std::move(*request), nullptr, answeredByEvent, [answered, outcome](JsonObject* answer) {
              if (!answer) return answered->set_value(-1);
              answered->set_value(outcome(live::JsonChild(live::JsonChild(answer, "plugindata"), "data")));
            });
      };
      if (session_) return send();
      session_ = std::make_unique<live::JanusSession>(loop_, log_);
      session_->open(
          {url_, false, ca_, roomId},
          [this, answered, send](bool ok, const std::string&) {
            if (!ok) return answered->set_value(-1);
            session_->attach([this, send](live::JanusSession::Handle handle) {
              handle_ = handle;
              send();
            });
          },
          nullptr);
    });
    auto result = answered->get_future();
    return result.wait_for(std::chrono::seconds(10)) == std::future_status::ready ? result.get() : -1;
  }

  std::string url_, ca_;
  live::ControlLoop loop_;
  sdk::EngineLog log_;
  std::unique_ptr<live::JanusSession> session_;
  live::JanusSession::Handle handle_ = 0;
};

}  // namespace testing_support
