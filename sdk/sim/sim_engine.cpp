/*
 * Acts out a call without network or hardware. Public methods change the state under mutex_ and
 * leave callbacks and timed work to scheduler_, whose one thread runs the ticks and reports
 * through notify. Ticks copy what they need under the lock and call handlers after releasing it. A
 * delayed task cannot be taken back from the scheduler, so most carry a run number: stopping or
 * restarting raises the counter, and an outdated task sees the difference and ends. joinChannel
 * leads to completeJoin, which loads the scenario and schedules its events and the statistics.
 */
#include "sim_engine.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

#include "common/engine_base.h"
#include "common/steady_clock.h"

namespace quelvo::sim {
namespace {

constexpr auto kJoinDelay = std::chrono::milliseconds(40);
constexpr auto kStatisticsInterval = std::chrono::seconds(1);
// Has to match the length of a frame in audioTick(), which is a hundredth of a second.
constexpr auto kAudioFrameInterval = std::chrono::milliseconds(10);
constexpr int kAudioRate = 16000;

// Whole microseconds, the rest dropped: 15 frames a second give 66666. fps must not be 0.
std::chrono::microseconds period(int fps) { return std::chrono::microseconds(1000000 / fps); }

// Kilobits per second that a compressed stream of this size and rate would take.
int estimatedKbps(int width, int height, int fps) {
  // Counts a tenth of a bit per pixel: 640 x 480 at 15 gives 4608000 / 10 / 1000 = 460. The
  // product is formed in long long so that a large picture does not overflow int.
  return static_cast<int>(static_cast<long long>(width) * height * fps / 10 / 1000);
}

}  // namespace

SimEngine::SimEngine() = default;

// The engine must have been created with new; no call may follow.
void SimEngine::release() { delete this; }

// The caller gets the code at once, the handler gets the same refusal later on the scheduler's
// thread. The text is copied because why may be gone by then.
int SimEngine::refuse(int code, const char* why) {
  log_.write("refused (%d): %s", code, why);
  std::string text = why;
  scheduler_.post([this, code, text] { notify([&](auto& h) { h.onError(code, text.c_str()); }); });
  return code;
}

int SimEngine::elapsedMs(Clock::time_point since) const {
  return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count());
}

int SimEngine::initialize(const rtc::RtcEngineContext& context) {
  if (!context.eventHandler) return rtc::ERR_INVALID_ARGUMENT;
  bool valid = IsValidAppId(context.appId);
  {
    std::lock_guard lock(mutex_);
    // Stored even when the application id is bad, so that a later joinChannel() gets past its
    // check for a handler and is judged by CheckJoin.
    handler_ = context.eventHandler;
    appIdValid_ = valid;
  }
  // The application id is a credential: only its presence goes into the log.
  log_.write("initialize: simulated engine, application id %s", valid ? "given" : "missing or too long");
  return valid ? rtc::ERR_OK : rtc::ERR_INVALID_APP_ID;
}

int SimEngine::enableLastmileTest() {
  scheduler_.after(std::chrono::milliseconds(500),
                   [this] { notify([](auto& h) { h.onLastmileQuality(rtc::QUALITY_EXCELLENT); }); });
  return rtc::ERR_OK;
}

// A running preview takes up the new size with its next frame, since localFrameTick() reads the
// profile each time.
int SimEngine::setVideoProfile(int profile, bool swapWidthAndHeight) {
  rtc::VideoProfileSize size{};
  if (!rtc::videoProfileSize(profile, size)) return rtc::ERR_INVALID_ARGUMENT;
  std::lock_guard lock(mutex_);
  profile_ = profile;
  swapProfile_ = swapWidthAndHeight;
  return rtc::ERR_OK;
}

int SimEngine::startPreview() {
  unsigned run;
  {
    std::lock_guard lock(mutex_);
    // A second start changes nothing; it must not begin another chain of ticks beside the running
    // one.
    if (previewing_) return rtc::ERR_OK;
    previewing_ = true;
    run = ++previewRun_;
    previewStarted_ = Clock::now();
    firstLocalFrameReported_ = false;
  }
  // One task for both, so onCameraReady comes before the first picture.
  scheduler_.post([this, run] {
    notify([](auto& h) { h.onCameraReady(); });
    localFrameTick(run);
  });
  return rtc::ERR_OK;
}

int SimEngine::stopPreview() {
  bool wasPreviewing;
  {
    std::lock_guard lock(mutex_);
    wasPreviewing = previewing_;
    previewing_ = false;
    ++previewRun_;
  }
  // onVideoStopped is sent only if a preview was running, though the call succeeds either way.
  if (wasPreviewing) scheduler_.post([this] { notify([](auto& h) { h.onVideoStopped(); }); });
  return rtc::ERR_OK;
}

void SimEngine::localFrameTick(unsigned run) {
  rtc::VideoProfileSize size{};
  rtc::VideoCanvas canvas;
  bool sharing, reportFirst;
  int elapsed;
  {
    std::lock_guard lock(mutex_);
    // The flag alone is not enough: after a quick stop and start it is true again, and the old
    // chain would go on beside the new one and double the frame rate.
    if (!previewing_ || run != previewRun_) return;
    rtc::videoProfileSize(profile_, size);
    if (swapProfile_) std::swap(size.width, size.height);
    canvas = canvases_.local();
    sharing = sharing_;
    reportFirst = !firstLocalFrameReported_;
    firstLocalFrameReported_ = true;
    elapsed = elapsedMs(previewStarted_);
  }
  // Used on the scheduler's thread only, so it needs no lock. It is made anew only when the size
  // changes.
  if (!localPicture_ || localPicture_->width() != size.width || localPicture_->height() != size.height)
    localPicture_ = std::make_unique<I420Buffer>(size.width, size.height);
  if (sharing)
    paintDesktopPattern(*localPicture_, localFrameIndex_);
  else
    paintTestPattern(*localPicture_, localFrameIndex_);
  ++localFrameIndex_;
  std::int64_t captured = sdk::SteadyMicroseconds();
  // The observer comes before the view and gets the same memory to write to, so what it changes is
  // also what the view shows.
  if (auto* observer = videoObserver_.load()) {
    auto frame = localPicture_->observerFrame(captured / 1000);
    observer->onCaptureVideoFrame(frame);
  }
  if (canvas.view) media::deliverVideoFrame(canvas.view, localPicture_->frame(captured), canvas.renderMode);
  if (reportFirst) notify([&](auto& h) { h.onFirstLocalVideoFrame(size.width, size.height, elapsed); });
  // Counted from the end of this frame, so the time spent painting and in handlers adds to the
  // period.
  scheduler_.after(period(size.frameRate), [this, run] { localFrameTick(run); });
}

int SimEngine::joinChannel(const char* channelKey, const char* channelName, const char* info, rtc::uid_t uid) {
  (void)channelKey, (void)info;
  unsigned run;
  bool appIdValid;
  {
    std::lock_guard lock(mutex_);
    if (!handler_) return rtc::ERR_NOT_INITIALIZED;
    appIdValid = appIdValid_;
  }
  if (sdk::JoinRefusal refusal = CheckJoin(appIdValid, channelName); refusal.code)
    return refuse(refusal.code, refusal.why);
  {
    std::lock_guard lock(mutex_);
    // Tested and changed under one lock, so of two joins at the same moment only one goes ahead.
    // This refusal is just returned, without an onError.
    if (channelState_ != ChannelState::Idle) return rtc::ERR_REFUSED;
    channelState_ = ChannelState::Joining;
    channel_ = channelName;
    // For uid 0 the engine picks one from 100000 to 999999.
    localUid_ = uid ? uid : 100000u + static_cast<rtc::uid_t>(std::rand() % 900000);
    run = ++channelRun_;
    joinStarted_ = Clock::now();
  }
  log_.write("joinChannel: \"%s\" as %u", channelName, uid);
  scheduler_.after(kJoinDelay, [this, run] { completeJoin(run); });
  return rtc::ERR_OK;
}

void SimEngine::completeJoin(unsigned run) {
  std::string channel;
  rtc::uid_t uid;
  int elapsed;
  {
    std::lock_guard lock(mutex_);
    // The channel was left during the delay, and perhaps joined again; that join has a task of its
    // own.
    if (run != channelRun_) return;
    channelState_ = ChannelState::Joined;
    channel = channel_;
    uid = localUid_;
    elapsed = elapsedMs(joinStarted_);
  }
  // Reported before the scenario is scheduled, so the handler learns of its own join before any
  // other user appears.
  notify([&](auto& h) { h.onJoinChannelSuccess(channel.c_str(), uid, elapsed); });

  std::vector<ScenarioEvent> events;
  // With the variable unset or empty the channel simply has no other users.
  if (const char* path = std::getenv("QUELVO_SIM_SCENARIO"); path && *path) {
    std::string error;
    // A bad scenario does not undo the join: events stays empty and the user is alone in the
    // channel.
    if (!loadScenario(path, events, error)) {
      log_.write("scenario refused: %s", error.c_str());
      std::string text = "simulation scenario refused: " + error;
      notify([&](auto& h) { h.onError(rtc::ERR_INVALID_ARGUMENT, text.c_str()); });
    }
  }
  Clock::time_point joined = Clock::now();
  // All times count from one moment, so loading and scheduling do not shift the events against
  // each other; an "at" of 1.5 is due 1500000 microseconds after it.
  for (const ScenarioEvent& event : events)
    scheduler_.at(joined + std::chrono::microseconds(static_cast<long long>(event.at * 1e6)),
                  [this, run, event] { playScenarioEvent(run, event); });
  scheduler_.after(kStatisticsInterval, [this, run] { statisticsTick(run); });
}

int SimEngine::leaveChannel() {
  rtc::RtcStats stats{};
  {
    std::lock_guard lock(mutex_);
    if (channelState_ == ChannelState::Idle) return rtc::ERR_NOT_IN_CHANNEL;
    channelState_ = ChannelState::Idle;
    // Outdates a join still under way, the scenario's remaining events and the statistics. The
    // video ticks end because their users are gone from users_.
    ++channelRun_;
    // Whole seconds since joinChannel() was called: 2999 ms count as 2.
    stats.duration = static_cast<unsigned>(elapsedMs(joinStarted_) / 1000);
    users_.clear();
  }
  log_.write("leaveChannel");
  scheduler_.post([this, stats] { notify([&](auto& h) { h.onLeaveChannel(stats); }); });
  return rtc::ERR_OK;
}

void SimEngine::playScenarioEvent(unsigned run, const ScenarioEvent& event) {
  using Kind = ScenarioEvent::Kind;
  // These kinds go first because their methods take the lock themselves.
  switch (event.kind) {
    case Kind::Drop:
    case Kind::Rejoin: playConnectionEvent(run, event.kind == Kind::Drop); return;
    case Kind::Video: startUserVideo(run, event); return;
    default: break;
  }
  {
    std::lock_guard lock(mutex_);
    if (run != channelRun_) return;
    auto it = users_.find(event.uid);
    bool present = it != users_.end() && it->second.present;
    if (event.kind == Kind::Join) {
      // A second join of a user already there is ignored, so onUserJoined is not repeated.
      if (present) return;
      users_[event.uid].present = true;
    } else if (!present) {
      return;
    }
    // While the connection is lost nothing reaches this user; who joined meanwhile is announced at the rejoin.
    if (channelState_ != ChannelState::Joined) return;
    // it is valid in these four lines: only a join can get here without an entry, and they all
    // concern other kinds.
    if (event.kind == Kind::MuteAudio) it->second.audioMuted = event.muted;
    if (event.kind == Kind::MuteVideo) it->second.videoMuted = event.muted;
    if (event.kind == Kind::Speaking) it->second.level = event.level;
    if (event.kind == Kind::Leave) users_.erase(it);
  }
  // The state is already updated here, so a handler that calls back into the engine finds the new
  // one.
  switch (event.kind) {
    case Kind::Join: notify([&](auto& h) { h.onUserJoined(event.uid, 0); }); break;
    case Kind::Message:
      // The length goes along, so a message from "hex" may contain zero bytes.
      notify([&](auto& h) { h.onStreamMessage(event.uid, 1, event.data.data(), event.data.size()); });
      break;
    case Kind::MuteAudio: notify([&](auto& h) { h.onUserMuteAudio(event.uid, event.muted); }); break;
    case Kind::MuteVideo: notify([&](auto& h) { h.onUserMuteVideo(event.uid, event.muted); }); break;
    case Kind::Leave: notify([&](auto& h) { h.onUserOffline(event.uid, event.reason); }); break;
    default: break;
  }
}

void SimEngine::playConnectionEvent(unsigned run, bool drop) {
  std::vector<rtc::uid_t> returning;
  std::string channel;
  rtc::uid_t localUid;
  {
    std::lock_guard lock(mutex_);
    if (run != channelRun_) return;
    // A drop counts only while joined and a rejoin only after a drop; a repeated one passes
    // without callbacks.
    if (channelState_ != (drop ? ChannelState::Joined : ChannelState::Lost)) return;
    channelState_ = drop ? ChannelState::Lost : ChannelState::Joined;
    for (auto& [uid, user] : users_) {
      returning.push_back(uid);
      // After a rejoin every video is decoded anew, and reported as such.
      user.decodedReported = user.renderedReported = false;
    }
    channel = channel_;
    localUid = localUid_;
  }
  if (drop) {
    log_.write("connection lost");
    notify([](auto& h) {
      h.onConnectionInterrupted();
      h.onConnectionLost();
    });
    return;
  }
  log_.write("rejoined \"%s\"", channel.c_str());
  // The rejoin comes first, then all users again, including those who joined while the connection
  // was lost.
  notify([&](auto& h) { h.onRejoinChannelSuccess(channel.c_str(), localUid, 0); });
  for (rtc::uid_t uid : returning) notify([&](auto& h) { h.onUserJoined(uid, 0); });
}

void SimEngine::startUserVideo(unsigned run, const ScenarioEvent& event) {
  unsigned videoRun;
  {
    std::lock_guard lock(mutex_);
    auto it = users_.find(event.uid);
    // A video for somebody who has not joined is ignored.
    if (run != channelRun_ || it == users_.end()) return;
    RemoteUser& user = it->second;
    user.videoOn = true;
    user.width = event.width;
    user.height = event.height;
    user.fps = event.fps;
    // Shared, because leaveChannel() may remove the user from another thread while a tick is
    // painting outside the lock.
    user.picture = std::make_shared<I420Buffer>(event.width, event.height);
    user.decodedReported = user.renderedReported = false;
    // A further video event for the user replaces the stream: the old chain of ticks sees the new
    // number and ends.
    videoRun = ++user.videoRun;
  }
  // Already on the scheduler's thread, so the first frame is painted at once, but only after the
  // lock is released, since the tick takes it again.
  remoteFrameTick(event.uid, videoRun);
}

void SimEngine::remoteFrameTick(rtc::uid_t uid, unsigned videoRun) {
  std::shared_ptr<I420Buffer> picture;
  rtc::VideoCanvas canvas{};
  bool reportDecoded = false, reportRendered = false;
  int fps, elapsed;
  unsigned frameIndex;
  {
    std::lock_guard lock(mutex_);
    auto it = users_.find(uid);
    if (it == users_.end() || it->second.videoRun != videoRun) return;
    RemoteUser& user = it->second;
    fps = user.fps;
    elapsed = elapsedMs(joinStarted_);
    // While muted or disconnected the tick keeps running without painting, so the picture comes
    // back by itself. frameIndex stands still meanwhile, and the bar goes on from where it was.
    bool flowing = channelState_ == ChannelState::Joined && !user.videoMuted && !remoteVideoMuted_;
    if (flowing) {
      picture = user.picture;
      frameIndex = user.frameIndex++;
      ++user.framesThisSecond;
      reportDecoded = !user.decodedReported;
      user.decodedReported = true;
      canvas = canvases_.remote(uid);
      // Decoded and rendered are reported separately: without a view the first is sent, while the
      // second waits until a view is set.
      reportRendered = canvas.view && !user.renderedReported;
      user.renderedReported = user.renderedReported || canvas.view;
    }
  }
  // Null when nothing flows; frameIndex has a value only when there is a picture.
  if (picture) {
    paintUserPicture(*picture, uid, frameIndex);
    if (reportDecoded)
      notify([&](auto& h) { h.onFirstRemoteVideoDecoded(uid, picture->width(), picture->height(), elapsed); });
    std::int64_t captured = sdk::SteadyMicroseconds();
    if (auto* observer = videoObserver_.load()) {
      auto frame = picture->observerFrame(captured / 1000);
      observer->onRenderVideoFrame(uid, frame);
    }
    if (canvas.view) media::deliverVideoFrame(canvas.view, picture->frame(captured), canvas.renderMode);
    if (reportRendered)
      notify([&](auto& h) { h.onFirstRemoteVideoFrame(uid, picture->width(), picture->height(), elapsed); });
  }
  scheduler_.after(period(fps), [this, uid, videoRun] { remoteFrameTick(uid, videoRun); });
}

void SimEngine::statisticsTick(unsigned run) {
  std::vector<rtc::RemoteVideoStats> videoStats;
  std::vector<rtc::uid_t> audible;
  rtc::LocalVideoStats local{};
  bool sending = false;
  rtc::RtcStats stats{};
  {
    std::lock_guard lock(mutex_);
    if (run != channelRun_) return;
    if (channelState_ == ChannelState::Joined) {
      for (auto& [uid, user] : users_) {
        if (!user.present) continue;
        if (!user.audioMuted) audible.push_back(uid);
        if (user.videoOn && !user.videoMuted && !remoteVideoMuted_) {
          // The frames really painted since the last tick, not the configured rate, so a stream
          // that began or was muted within the second shows fewer.
          int frames = static_cast<int>(user.framesThisSecond);
          videoStats.push_back(
              {uid, 40, user.width, user.height, estimatedKbps(user.width, user.height, frames), frames});
        }
        user.framesThisSecond = 0;
      }
      rtc::VideoProfileSize size{};
      rtc::videoProfileSize(profile_, size);
      sending = previewing_ && localVideoSent_;
      local = {estimatedKbps(size.width, size.height, size.frameRate), size.frameRate};
      stats.duration = static_cast<unsigned>(elapsedMs(joinStarted_) / 1000);
      // At least 1 whenever the channel is joined, so the 0 left otherwise serves below as the
      // sign to report nothing.
      stats.users = static_cast<unsigned>(audible.size() + 1);
    }
  }
  if (stats.users) {
    for (const auto& s : videoStats) notify([&](auto& h) { h.onRemoteVideoStats(s); });
    for (rtc::uid_t uid : audible) notify([&](auto& h) { h.onAudioQuality(uid, rtc::QUALITY_GOOD, 40, 0); });
    if (sending) notify([&](auto& h) { h.onLocalVideoStats(local); });
    notify([&](auto& h) { h.onRtcStats(stats); });
  }
  // Goes on while the connection is lost, so that reports resume after a rejoin.
  scheduler_.after(kStatisticsInterval, [this, run] { statisticsTick(run); });
}

// Ids are handed out in rising order, so sendStreamMessage() can check one by range alone. No
// channel is needed yet.
int SimEngine::createDataStream(int* streamId, bool reliable, bool ordered) {
  (void)reliable, (void)ordered;
  if (!streamId) return rtc::ERR_INVALID_ARGUMENT;
  std::lock_guard lock(mutex_);
  *streamId = nextStreamId_++;
  return rtc::ERR_OK;
}

int SimEngine::sendStreamMessage(int streamId, const char* data, std::size_t length) {
  if (!data || length == 0) return rtc::ERR_INVALID_ARGUMENT;
  if (length > rtc::MAX_STREAM_MESSAGE_LENGTH) return rtc::ERR_DATA_STREAM_TOO_LONG;
  std::lock_guard lock(mutex_);
  // With nextStreamId_ at 3, ids 1 and 2 pass.
  if (streamId <= 0 || streamId >= nextStreamId_) return rtc::ERR_INVALID_ARGUMENT;
  if (channelState_ != ChannelState::Joined) return rtc::ERR_NOT_IN_CHANNEL;
  // The simulated users are always ready: the text is out at once.
  scheduler_.post([this, streamId] { notify([&](auto& h) { h.onStreamMessageSettled(streamId); }); });
  return rtc::ERR_OK;
}

// Audio frames keep coming while muted, but audioTick() fills them with silence.
void SimEngine::setLocalAudioMuted(bool muted) {
  std::lock_guard lock(mutex_);
  localAudioMuted_ = muted;
}

// Affects only whether local video statistics are reported; the preview goes on.
void SimEngine::setLocalVideoSent(bool sent) {
  std::lock_guard lock(mutex_);
  localVideoSent_ = sent;
}

// Takes every remote user out of the volume indications and the per-user audio frames.
void SimEngine::setRemoteAudioMuted(bool muted) {
  std::lock_guard lock(mutex_);
  remoteAudioMuted_ = muted;
}

// Only switches what the preview paints: the next local frame shows the desktop pattern in place
// of the colour bars. It starts no preview itself.
bool SimEngine::startScreenCapture(unsigned window) {
  log_.write("screen capture of window 0x%x", window);
  std::lock_guard lock(mutex_);
  sharing_ = true;
  return true;
}

void SimEngine::stopScreenCapture() {
  std::lock_guard lock(mutex_);
  sharing_ = false;
}

void SimEngine::setVolumeIndication(int intervalMs) {
  log_.write("volume indication every %d ms", intervalMs);
  unsigned run;
  {
    std::lock_guard lock(mutex_);
    // Ends the previous chain, so a new interval replaces the old one and an interval of 0 or less
    // just stops the indications.
    run = ++indicationRun_;
  }
  if (intervalMs > 0)
    scheduler_.after(std::chrono::milliseconds(intervalMs),
                     [this, run, intervalMs] { indicationTick(run, intervalMs); });
}

void SimEngine::setRemoteVideoMuted(bool muted) {
  std::lock_guard lock(mutex_);
  remoteVideoMuted_ = muted;
}

void SimEngine::setUserVolume(rtc::uid_t uid, int percent) {
  // Nothing is played: the volume is only recorded, in the log.
  log_.write("user %u plays at %d %%", uid, percent);
}

void SimEngine::indicationTick(unsigned run, int intervalMs) {
  std::vector<rtc::AudioVolumeInfo> speakers;
  int loudest = 0;
  bool report;
  {
    std::lock_guard lock(mutex_);
    if (run != indicationRun_) return;
    // While the microphone test runs, its levels are the indication; while the connection is lost
    // nobody is heard.
    report = !microphoneTesting_;
    for (const auto& [uid, user] : users_)
      if (channelState_ == ChannelState::Joined && user.present && !user.audioMuted && !remoteAudioMuted_ &&
          user.level > 0) {
        speakers.push_back({uid, static_cast<unsigned>(user.level)});
        // The total is the level of the loudest user, not a sum: levels 80 and 200 give 200.
        loudest = std::max(loudest, user.level);
      }
  }
  if (report)
    notify(
        [&](auto& h) { h.onAudioVolumeIndication(speakers.data(), static_cast<unsigned>(speakers.size()), loudest); });
  scheduler_.after(std::chrono::milliseconds(intervalMs), [this, run, intervalMs] { indicationTick(run, intervalMs); });
}

// Takes no lock, which lets currentDevice() call it while holding mutex_.
std::vector<sdk::DeviceEntry> SimEngine::devices(sdk::DeviceKind kind) {
  switch (kind) {
    case sdk::DeviceKind::Microphone:
      return {{"Simulated microphone", "sim-mic-0"}, {"Simulated headset microphone", "sim-mic-1"}};
    case sdk::DeviceKind::Speaker:
      return {{"Simulated speakers", "sim-speaker-0"}, {"Simulated headphones", "sim-speaker-1"}};
    case sdk::DeviceKind::Camera: return {{"Simulated camera", "sim-camera-0"}};
  }
  return {};
}

std::string SimEngine::currentDevice(sdk::DeviceKind kind) {
  std::lock_guard lock(mutex_);
  auto it = currentDevices_.find(kind);
  // Until a device has been chosen, the first of its kind is the current one.
  return it != currentDevices_.end() ? it->second : devices(kind).front().id;
}

bool SimEngine::chooseDevice(sdk::DeviceKind kind, const std::string& id) {
  for (const sdk::DeviceEntry& device : devices(kind)) {
    if (device.id != id) continue;
    // Locked only once the id has matched; an unknown id leaves the choice alone.
    std::lock_guard lock(mutex_);
    currentDevices_[kind] = id;
    return true;
  }
  return false;
}

int SimEngine::volume(sdk::DeviceKind kind) {
  std::lock_guard lock(mutex_);
  return volumes_[kind];
}

void SimEngine::setVolume(sdk::DeviceKind kind, int volume) {
  std::lock_guard lock(mutex_);
  volumes_[kind] = volume;
}

// Calling it during a test restarts the levels at the new interval, as the raised run number ends
// the old chain.
int SimEngine::startMicrophoneTest(int intervalMs) {
  if (intervalMs < 10) return rtc::ERR_INVALID_ARGUMENT;
  unsigned run;
  {
    std::lock_guard lock(mutex_);
    microphoneTesting_ = true;
    run = ++microphoneRun_;
  }
  scheduler_.after(std::chrono::milliseconds(intervalMs),
                   [this, run, intervalMs] { microphoneLevelTick(run, intervalMs); });
  return rtc::ERR_OK;
}

int SimEngine::stopMicrophoneTest() {
  std::lock_guard lock(mutex_);
  microphoneTesting_ = false;
  ++microphoneRun_;
  return rtc::ERR_OK;
}

void SimEngine::microphoneLevelTick(unsigned run, int intervalMs) {
  int volume;
  {
    std::lock_guard lock(mutex_);
    if (!microphoneTesting_ || run != microphoneRun_) return;
    // A level that swells and fades like speech, scaled by the recording volume.
    double t = std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
    // The factor moves between 0 and 1 about once in 3.1 seconds; at a volume of 200 the level
    // swings between 0 and 200 and is 100 halfway.
    volume = static_cast<int>((0.5 + 0.5 * std::sin(t * 2.0)) * volumes_[sdk::DeviceKind::Microphone]);
  }
  rtc::AudioVolumeInfo speaker{0, static_cast<unsigned>(volume)};
  notify([&](auto& h) { h.onAudioVolumeIndication(&speaker, 1, volume); });
  scheduler_.after(std::chrono::milliseconds(intervalMs),
                   [this, run, intervalMs] { microphoneLevelTick(run, intervalMs); });
}

int SimEngine::startSpeakerTest(const char* path) {
  if (!path) return rtc::ERR_INVALID_ARGUMENT;
  char header[12] = {};
  std::ifstream file(path, std::ios::binary);
  // A WAVE file begins with "RIFF", four bytes of size, then "WAVE". A file that is missing or
  // shorter than 12 bytes fails in the read.
  if (!file.read(header, sizeof header) || std::memcmp(header, "RIFF", 4) || std::memcmp(header + 8, "WAVE", 4)) {
    log_.write("speaker test refused: %s is not a WAVE file", path);
    return rtc::ERR_INVALID_ARGUMENT;
  }
  std::lock_guard lock(mutex_);
  // Nothing is played: the test consists of the check of the file and this flag.
  speakerTesting_ = true;
  return rtc::ERR_OK;
}

int SimEngine::stopSpeakerTest() {
  std::lock_guard lock(mutex_);
  speakerTesting_ = false;
  return rtc::ERR_OK;
}

void SimEngine::setAudioObserver(media::IAudioFrameObserver* observer) {
  EngineBase::setAudioObserver(observer);
  bool start;
  {
    std::lock_guard lock(mutex_);
    // Only the first observer starts the ticks; a later one is picked up by the chain already
    // running, which loads the observer each time.
    start = observer && !audioTicking_;
    audioTicking_ = audioTicking_ || observer;
  }
  if (start) scheduler_.post([this] { audioTick(); });
}

void SimEngine::audioTick() {
  auto* observer = audioObserver_.load();
  std::vector<rtc::uid_t> speaking;
  bool micMuted;
  {
    std::lock_guard lock(mutex_);
    if (!observer) {
      audioTicking_ = false;
      return;
    }
    for (auto& [uid, user] : users_)
      if (user.present && !user.audioMuted && channelState_ == ChannelState::Joined && !remoteAudioMuted_)
        speaking.push_back(uid);
    micMuted = localAudioMuted_;
  }
  // 16000 / 100 = 160 samples, 10 ms of sound.
  constexpr int kSamples = kAudioRate / 100;
  std::int16_t samples[kSamples];
  for (int i = 0; i < kSamples; ++i) {
    // A 440 Hz tone. The index runs on from frame to frame, also while muted, so the wave has no
    // jump where two frames meet.
    double phase = static_cast<double>(audioSampleIndex_++) * 2 * M_PI * 440 / kAudioRate;
    samples[i] = micMuted ? 0 : static_cast<std::int16_t>(3000 * std::sin(phase));
  }
  media::IAudioFrameObserver::AudioFrame frame{kSamples, 2, 1, kAudioRate, samples, sdk::SteadyMicroseconds() / 1000};
  observer->onRecordAudioFrame(frame);
  // Every audible user gets the same tone as the microphone and the mix; only the uid tells them
  // apart.
  for (rtc::uid_t uid : speaking) observer->onPlaybackAudioFrameBeforeMixing(uid, frame);
  observer->onPlaybackAudioFrame(frame);
  scheduler_.after(kAudioFrameInterval, [this] { audioTick(); });
}

}  // namespace quelvo::sim
