// The channel server's messages, as the signalling connection hands them to the session, and room
// events on the publishing handle read as the channel reads them.
#include <cstddef>
#include <cstdint>

#include "live/loop/control_loop.h"
#include "live/signalling/janus_session.h"
#include "live/signalling/json_message.h"
#include "live/signalling/room_json.h"

using namespace quelvo::live;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static ControlLoop loop;
  static quelvo::sdk::EngineLog log;
  static JanusSession* session = [] {
    JanusSession* made = nullptr;
    loop.runAndWait([&] {
      made = new JanusSession(loop, log);
      made->onHandleEvents(1, [](JsonObject* message) {
        ReadRoomEvent(JsonChild(JsonChild(message, "plugindata"), "data"));
        ReadParticipants(JsonList(JsonChild(JsonChild(message, "plugindata"), "data"), "attendees"));
      });
    });
    return made;
  }();
  loop.runAndWait([&] { session->receive(reinterpret_cast<const char*>(data), size); });
  return 0;
}
