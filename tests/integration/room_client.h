// A client of the channel server that is no engine, for tests that play a browser or an attacker.
#pragma once

#include <chrono>
#include <cstdint>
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
// makes a room first.
class RoomClient {
 public:
  explicit RoomClient(const std::string& url) : url_(url) {}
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
    return ask(std::move(join), true);
  }
  // Makes the room with this pin (none when empty) and a secret of its own; the error code as join's.
  std::int64_t create(const std::string& roomId, const std::string& pin) {
    live::JsonPtr create = live::NewJson();
    json_object_set_string_member(create.get(), "request", "create");
    json_object_set_string_member(create.get(), "room", roomId.c_str());
    if (!pin.empty()) json_object_set_string_member(create.get(), "pin", pin.c_str());
    json_object_set_string_member(create.get(), "secret", "the squatter's own");
    json_object_set_boolean_member(create.get(), "is_private", true);
    return ask(std::move(create), false);
  }

 private:
  std::int64_t ask(live::JsonPtr body, bool answeredByEvent) {
    // Shared with the replies, which may come after a request that gave up waiting.
    auto answered = std::make_shared<std::promise<std::int64_t>>();
    auto request = std::make_shared<live::JsonPtr>(std::move(body));
    loop_.post([this, answered, request, answeredByEvent] {
      auto send = [this, answered, request, answeredByEvent] {
        session_->message(handle_, std::move(*request), nullptr, answeredByEvent, [answered](JsonObject* answer) {
          answered->set_value(
              live::JsonInt(live::JsonChild(live::JsonChild(answer, "plugindata"), "data"), "error_code"));
        });
      };
      if (session_) return send();
      session_ = std::make_unique<live::JanusSession>(loop_, log_);
      session_->open(
          {url_, false, ""},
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

  std::string url_;
  live::ControlLoop loop_;
  sdk::EngineLog log_;
  std::unique_ptr<live::JanusSession> session_;
  live::JanusSession::Handle handle_ = 0;
};

}  // namespace testing_support
