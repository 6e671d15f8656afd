/*
 * Keeps the bindings behind one mutex and hands out copies, so no caller holds a reference into
 * the table.
 */
#include "canvas_table.h"

namespace quelvo::sdk {

void CanvasTable::setLocal(const rtc::VideoCanvas& canvas) {
  std::lock_guard lock(mutex_);
  local_ = canvas;
}

void CanvasTable::setRemote(const rtc::VideoCanvas& canvas) {
  std::lock_guard lock(mutex_);
  if (canvas.view) {
    // With user 7 on a view, binding user 9 to that view erases 7's entry before 9's is written.
    for (auto it = remotes_.begin(); it != remotes_.end();)
      it = it->second.view == canvas.view ? remotes_.erase(it) : std::next(it);
    remotes_[canvas.uid] = canvas;
  } else {
    remotes_.erase(canvas.uid);
  }
}

rtc::VideoCanvas CanvasTable::local() const {
  std::lock_guard lock(mutex_);
  return local_;
}

rtc::VideoCanvas CanvasTable::remote(rtc::uid_t uid) const {
  std::lock_guard lock(mutex_);
  auto it = remotes_.find(uid);
  return it != remotes_.end() ? it->second : rtc::VideoCanvas{};
}

}  // namespace quelvo::sdk
