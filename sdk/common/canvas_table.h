// Where video is shown: the local user's canvas and one canvas per remote user. One view shows one
// user: binding a view to a user unbinds it from the user it showed before. Safe from any thread.
#pragma once

#include <map>
#include <mutex>

#include "quelvo/rtc_engine.h"

namespace quelvo::sdk {

class CanvasTable {
 public:
  void setLocal(const rtc::VideoCanvas& canvas);
  // A canvas with view 0 unbinds the user.
  void setRemote(const rtc::VideoCanvas& canvas);
  rtc::VideoCanvas local() const;
  // The user's canvas; view 0 when the user is shown nowhere.
  rtc::VideoCanvas remote(rtc::uid_t uid) const;

 private:
  mutable std::mutex mutex_;
  rtc::VideoCanvas local_{};
  std::map<rtc::uid_t, rtc::VideoCanvas> remotes_;
};

}  // namespace quelvo::sdk
