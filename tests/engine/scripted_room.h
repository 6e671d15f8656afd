// A channel server on loopback that speaks just enough of the VideoRoom protocol for one engine to
// join, and lets a test decide when the replies to subscriptions come: the orders of messages that a
// real server produces only now and then, made on purpose. No media flows.
#pragma once

#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/loopback_websocket.h"
#include "live/loop/control_loop.h"
#include "live/signalling/json_message.h"

namespace testing_support {

namespace live = quelvo::live;

class ScriptedRoom {
 public:
  // publishers: the "publishers" list of the joined event, as JSON.
  explicit ScriptedRoom(std::string publishers) : publishers_(std::move(publishers)) {
    loop_.runAndWait([this] {
      socket_ = std::make_unique<LoopbackWebSocketServer>([this](const std::string& text) { received(text); });
    });
  }
  ~ScriptedRoom() {
    loop_.runAndWait([this] { socket_.reset(); });
  }

  std::string url() const { return socket_->url(); }

  // Attaches after the first (the publisher's) wait for releaseAttach; subscriber joins always wait for
  // answerJoin.
  void holdAttaches(bool hold) {
    std::lock_guard lock(mutex_);
    holdAttaches_ = hold;
  }
  int heldAttaches() {
    std::lock_guard lock(mutex_);
    return static_cast<int>(heldAttaches_.size());
  }
  int heldJoins() {
    std::lock_guard lock(mutex_);
    return static_cast<int>(heldJoins_.size());
  }
  // The requests seen so far of one kind ("attach", "detach", "message", ...), as JSON text.
  std::vector<std::string> requests(const std::string& kind) {
    std::lock_guard lock(mutex_);
    std::vector<std::string> found;
    for (const auto& [k, text] : requests_)
      if (k == kind) found.push_back(text);
    return found;
  }

  // A VideoRoom event (data: the plugin data's JSON) to the publisher's handle, then the reply to the
  // oldest held attach (a new handle): both in this order, in one go.
  void eventThenReleaseAttach(const std::string& data) {
    loop_.runAndWait([&] {
      sendEvent(data);
      std::string transaction = pop(heldAttaches_);
      send(R"({"janus":"success","transaction":")" + transaction + R"(","data":{"id":)" +
           std::to_string(nextHandle_++) + "}}");
    });
  }
  // VideoRoom events to the publisher's handle, then the answer to the oldest held subscriber join:
  // an "attached" event carrying offerSdp.
  void eventsThenAnswerJoin(const std::vector<std::string>& events, const std::string& offerSdp) {
    loop_.runAndWait([&] {
      for (const std::string& data : events) sendEvent(data);
      std::string transaction = pop(heldJoins_);
      live::JsonPtr answer = live::NewJson();
      json_object_set_string_member(answer.get(), "janus", "event");
      json_object_set_string_member(answer.get(), "transaction", transaction.c_str());
      JsonObject* plugindata = json_object_new();
      JsonObject* data = json_object_new();
      json_object_set_string_member(data, "videoroom", "attached");
      json_object_set_object_member(plugindata, "data", data);
      json_object_set_object_member(answer.get(), "plugindata", plugindata);
      JsonObject* jsep = json_object_new();
      json_object_set_string_member(jsep, "type", "offer");
      json_object_set_string_member(jsep, "sdp", offerSdp.c_str());
      json_object_set_object_member(answer.get(), "jsep", jsep);
      send(live::JsonText(answer.get()));
    });
  }

 private:
  void received(const std::string& text) {
    live::JsonPtr request = live::ParseJson(text.data(), text.size());
    std::string kind = live::JsonString(request.get(), "janus"),
                transaction = live::JsonString(request.get(), "transaction");
    std::unique_lock lock(mutex_);
    requests_.emplace_back(kind, text);
    std::string ack = R"({"janus":"ack","transaction":")" + transaction + R"("})";
    if (kind == "create") return send(R"({"janus":"success","transaction":")" + transaction + R"(","data":{"id":1}})");
    if (kind == "attach") {
      if (holdAttaches_ && nextHandle_ > kPublisherHandle) return heldAttaches_.push_back(transaction);
      return send(R"({"janus":"success","transaction":")" + transaction + R"(","data":{"id":)" +
                  std::to_string(nextHandle_++) + "}}");
    }
    if (kind == "detach") return send(R"({"janus":"success","transaction":")" + transaction + R"("})");
    if (kind != "message") return send(ack);
    JsonObject* body = live::JsonChild(request.get(), "body");
    std::string what = live::JsonString(body, "request"), ptype = live::JsonString(body, "ptype");
    if (what == "exists")
      return send(
          R"({"janus":"success","transaction":")" + transaction +
          R"(","plugindata":{"plugin":"janus.plugin.videoroom","data":{"videoroom":"success","exists":false}}})");
    if (what == "create")
      return send(R"({"janus":"success","transaction":")" + transaction +
                  R"(","plugindata":{"plugin":"janus.plugin.videoroom","data":{"videoroom":"created"}}})");
    send(ack);
    if (what == "join" && ptype == "publisher")
      return send(R"({"janus":"event","sender":)" + std::to_string(kPublisherHandle) + R"(,"transaction":")" +
                  transaction + R"(","plugindata":{"plugin":"janus.plugin.videoroom","data":{"videoroom":"joined",)" +
                  R"("id":")" + live::JsonString(body, "id") + R"(","publishers":)" + publishers_ + "}}}");
    if (what == "join" && ptype == "subscriber") heldJoins_.push_back(transaction);
  }

  void sendEvent(const std::string& data) {
    send(R"({"janus":"event","sender":)" + std::to_string(kPublisherHandle) +
         R"(,"plugindata":{"plugin":"janus.plugin.videoroom","data":)" + data + "}}");
  }
  void send(const std::string& text) { socket_->send(text); }
  std::string pop(std::deque<std::string>& queue) {
    std::lock_guard lock(mutex_);
    std::string front = queue.empty() ? "" : queue.front();
    if (!queue.empty()) queue.pop_front();
    return front;
  }

  static constexpr std::int64_t kPublisherHandle = 10;
  quelvo::live::ControlLoop loop_;
  std::string publishers_;
  std::unique_ptr<LoopbackWebSocketServer> socket_;  // made and ended on loop_'s thread
  std::mutex mutex_;
  bool holdAttaches_ = false;
  std::int64_t nextHandle_ = kPublisherHandle;
  std::deque<std::string> heldAttaches_, heldJoins_;
  std::vector<std::pair<std::string, std::string>> requests_;
};

}  // namespace testing_support
