#include "common/engine_interfaces.h"

#include <cstring>

namespace quelvo::sdk {

JoinRefusal CheckJoin(bool appIdValid, const char* channelName) {
  if (!appIdValid) return {rtc::ERR_INVALID_APP_ID, "join refused: the engine has no valid application id"};
  std::size_t nameBytes = channelName ? std::strlen(channelName) : 0;
  if (nameBytes == 0 || nameBytes > kMaxNameBytes)
    return {rtc::ERR_INVALID_CHANNEL_NAME, "join refused: a channel name has 1 to 127 bytes"};
  return {rtc::ERR_OK, nullptr};
}

bool IsValidCanvas(const rtc::VideoCanvas& canvas, bool remote) {
  if (remote && canvas.uid == 0) return false;
  return !canvas.view || canvas.renderMode == rtc::RENDER_MODE_HIDDEN || canvas.renderMode == rtc::RENDER_MODE_FIT;
}

}  // namespace quelvo::sdk
