// A scenario: what the other users of a simulated channel do, and when (format in docs/sim-scenario.md).
#pragma once

#include <string>
#include <vector>

#include "quelvo/rtc_base.h"

namespace quelvo::sim {

struct ScenarioEvent {
  enum class Kind { Join, Video, Message, MuteAudio, MuteVideo, Speaking, Leave, Drop, Rejoin };
  double at = 0;  // seconds after the local user joined
  Kind kind = Kind::Join;
  rtc::uid_t uid = 0;
  int width = 640;
  int height = 480;
  int fps = 15;
  std::string data;  // message bytes, sent as they are
  bool muted = true;
  int level = 200;  // how loud a speaking user is, 0 (silent) to 255
  int reason = rtc::USER_OFFLINE_QUIT;
};

// Reads a scenario file; on failure returns false and says why in error (events untouched).
bool loadScenario(const std::string& path, std::vector<ScenarioEvent>& events, std::string& error);
// The same from a JSON text.
bool parseScenario(const std::string& json, std::vector<ScenarioEvent>& events, std::string& error);

}  // namespace quelvo::sim
