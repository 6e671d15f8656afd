/*
 * Keeps at most one entry per view and hands each frame to that view's sink. registryMutex guards
 * only the map and is released before a sink runs, so a slow sink does not hold up other views. A
 * sink must not unregister or replace itself from onFrame, since retire() would lock a mutex its
 * thread already holds.
 */
#include <map>
#include <mutex>

#include "quelvo/video_sink.h"

namespace quelvo::media {
namespace {

// The entry's mutex is held while its sink runs, so unregistering waits for a frame in flight.
struct SinkEntry {
  std::mutex deliveryMutex;
  std::shared_ptr<IVideoSink> sink;
};

std::mutex registryMutex;
std::map<rtc::view_t, std::shared_ptr<SinkEntry>>& registry() {
  // Never freed, so a frame arriving during static destruction still finds the map.
  static auto* entries = new std::map<rtc::view_t, std::shared_ptr<SinkEntry>>();
  return *entries;
}

std::shared_ptr<SinkEntry> takeEntry(rtc::view_t view) {
  std::lock_guard lock(registryMutex);
  auto it = registry().find(view);
  if (it == registry().end()) return nullptr;
  auto entry = it->second;
  registry().erase(it);
  return entry;
}

void retire(const std::shared_ptr<SinkEntry>& entry) {
  if (!entry) return;
  std::lock_guard lock(entry->deliveryMutex);
  entry->sink.reset();
}

}  // namespace

void registerVideoSink(rtc::view_t view, std::shared_ptr<IVideoSink> sink) {
  if (view == 0) return;
  auto entry = std::make_shared<SinkEntry>();
  entry->sink = std::move(sink);
  std::shared_ptr<SinkEntry> previous;
  {
    std::lock_guard lock(registryMutex);
    auto& slot = registry()[view];
    previous = std::move(slot);
    slot = std::move(entry);
  }
  // The new sink is already reachable here and may get frames while the old one finishes its last.
  retire(previous);
}

void unregisterVideoSink(rtc::view_t view) { retire(takeEntry(view)); }

bool deliverVideoFrame(rtc::view_t view, const I420Frame& frame, int renderMode) {
  std::shared_ptr<SinkEntry> entry;
  {
    std::lock_guard lock(registryMutex);
    auto it = registry().find(view);
    if (it == registry().end()) return false;
    entry = it->second;
  }
  std::lock_guard lock(entry->deliveryMutex);
  // The entry may have been retired between the lookup and taking its mutex.
  if (!entry->sink) return false;
  entry->sink->onFrame(frame, renderMode);
  return true;
}

}  // namespace quelvo::media
