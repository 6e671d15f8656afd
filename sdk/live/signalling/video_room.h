// The channel server's VideoRoom plugin as a call speaks to it, over one signalling session: typed
// requests made from plain values, and typed answers and events, each read once here. The wire's
// JSON stays in this part. Everything runs on the control thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "common/engine_log.h"
#include "live/loop/control_loop.h"
#include "live/signalling/room_messages.h"
#include "live/signalling/session_settings.h"

namespace quelvo::live {

class JanusSession;

class VideoRoom {
 public:
  using Handle = std::int64_t;
  using Answer = std::function<void(const RoomAnswer& answer)>;
  using Events = std::function<void(const HandleEvent& event)>;

  VideoRoom(ControlLoop& loop, sdk::EngineLog& log);
  // Ends the session at the server (see JanusSession).
  ~VideoRoom();
  VideoRoom(const VideoRoom&) = delete;
  VideoRoom& operator=(const VideoRoom&) = delete;

  // The session (JanusSession's open, resume and lastHeardUs).
  void open(const SignallingSettings& server, std::function<void(bool ok, const std::string& why)> ready,
            std::function<void()> onLost);
  void resume(std::function<void(SessionOutcome)> done, std::function<void()> onLost);
  std::int64_t lastHeardUs() const;

  // A handle on the plugin (0 on failure), its events, and its end.
  void attach(std::function<void(Handle handle)> done);
  void onEvents(Handle handle, Events events);
  void detach(Handle handle);
  // This side's candidate for the handle's connection; an empty one: every candidate was sent.
  void trickle(Handle handle, const std::string& candidate, unsigned mline);

  // The requests. Each answer is the plugin's event that follows the acknowledgement, but for
  // exists', create's and listParticipants', which the acknowledgement carries.
  void exists(Handle handle, const std::string& room, Answer done);
  void create(Handle handle, const NewRoom& room, Answer done);
  void joinAsPublisher(Handle handle, const std::string& room, const std::string& pin, const std::string& id,
                       const std::string& display, Answer done);
  void publish(Handle handle, const std::string& offer, Answer done);
  void unpublish(Handle handle, Answer done);
  void listParticipants(Handle handle, const std::string& room, Answer done);
  void joinAsSubscriber(Handle handle, const std::string& room, const std::string& pin, const std::string& feed,
                        Answer done);
  void start(Handle handle, const std::string& answer, Answer done);
  // Whether the server sends the stream with this mid to the handle.
  void configure(Handle handle, const std::string& mid, bool send, Answer done);

 private:
  std::unique_ptr<JanusSession> session_;
};

}  // namespace quelvo::live
