/*
 * Carries out the engine's public calls by running them as tasks on one control loop thread, which
 * owns the call, the device catalogue, the capture and the timers. Public methods check their
 * arguments, then go through control(), which waits for the task. Captured, received and played
 * media arrive on other threads: they pass the program's observer first, then go to the call, a
 * view or the level meter. Capture follows need: updateCapture() runs it while there is a preview
 * or a channel, and restartCapture() picks the shared window or the camera. release() takes
 * everything down in order and deletes the object.
 */
#include "live/live_engine.h"

#include <gst/gst.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "common/engine_base.h"
#include "common/steady_clock.h"
#include "live/devices/echo_reference.h"
#include "live/devices/screen_source.h"
#include "live/gst/media_libraries.h"
#include "quelvo/video_sink.h"

namespace quelvo::live {
namespace {

// The speaker has slot 1; other kinds share slot 0, which is the microphone's.
int VolumeSlot(sdk::DeviceKind kind) { return kind == sdk::DeviceKind::Speaker ? 1 : 0; }

// Hands an observer's frame to the canvas's view; false when it has none.
bool ShowOnView(const rtc::VideoCanvas& canvas, const media::IVideoFrameObserver::VideoFrame& frame,
                std::int64_t captureTimeUs) {
  if (!canvas.view) return false;
  // The view's frame borrows the plane pointers of the observer's frame, so any change the
  // observer made to the picture shows here too, without a copy.
  media::I420Frame view{frame.width,
                        frame.height,
                        static_cast<const std::uint8_t*>(frame.yBuffer),
                        static_cast<const std::uint8_t*>(frame.uBuffer),
                        static_cast<const std::uint8_t*>(frame.vBuffer),
                        frame.yStride,
                        frame.uStride,
                        frame.vStride,
                        captureTimeUs};
  media::deliverVideoFrame(canvas.view, view, canvas.renderMode);
  return true;
}

// QUELVO_SERVER: the channel server's signalling address, or several separated by commas, tried in
// order (each channel's room is asked for in the address, for a proxy in front of several servers);
// QUELVO_SERVER_UNENCRYPTED=accept: a plain
// ws:// address on another machine is used all the same; QUELVO_SERVER_CA: the certificate authorities
// for wss:// (unset: the system's); QUELVO_ICE_ADDRESS: the one address media may use (unset: every
// address, as WebRTC normally does).
ServerSettings ServerFromEnvironment() {
  // A variable that is set but empty counts as unset and gives the fallback.
  auto variable = [](const char* name, const char* otherwise) {
    const char* value = std::getenv(name);
    return std::string(value && *value ? value : otherwise);
  };
  // Only the exact word "accept" turns the unencrypted option on.
  return {{variable("QUELVO_SERVER", "ws://127.0.0.1:8188"), variable("QUELVO_SERVER_UNENCRYPTED", "") == "accept",
           variable("QUELVO_SERVER_CA", ""), ""},
          variable("QUELVO_ICE_ADDRESS", "")};
}

}  // namespace

// The settings are read once here, so later changes to the environment have no effect on this
// engine.
LiveEngine::LiveEngine() : serverSettings_(ServerFromEnvironment()) {
  // GStreamer must be initialised before the call and the catalogue are built. Both are then
  // created on the loop thread, where the rest of the code uses them.
  StartMediaLibraries();
  loop_.runAndWait([this] {
    call_ = std::make_unique<Call>(loop_, log_, static_cast<CallHost&>(*this), static_cast<CallMedia&>(*this),
                                   serverSettings_);
    catalogue_ = std::make_unique<DeviceCatalogue>(
        loop_.context(), [this](sdk::DeviceKind kind, const std::string& id, bool added) {
          int state = added ? rtc::MEDIA_DEVICE_STATE_ACTIVE : rtc::MEDIA_DEVICE_STATE_UNPLUGGED;
          log_.write("device %s: %s", added ? "plugged in" : "unplugged", id.c_str());
          // Cameras and audio devices are reported through different handler methods; audio
          // devices also need the playout or recording type.
          if (kind == sdk::DeviceKind::Camera)
            notify([&](auto& h) { h.onVideoDeviceStateChanged(id.c_str(), rtc::VIDEO_CAPTURE_DEVICE, state); });
          else
            notify([&](auto& h) {
              h.onAudioDeviceStateChanged(
                  id.c_str(),
                  kind == sdk::DeviceKind::Speaker ? rtc::AUDIO_PLAYOUT_DEVICE : rtc::AUDIO_RECORDING_DEVICE, state);
            });
        });
  });
}

// The ordered tear-down is in release(), which ends by deleting the object.
LiveEngine::~LiveEngine() = default;

void LiveEngine::release() {
  // Its pipelines could not stop while this thread waits in them: the engine stays as it is.
  if (ControlLoop::MediaThreadScope::active()) return refuseFromMediaThread("release");
  // Nothing reaches the program once it has released the engine, not even a task already queued.
  handler_.store(nullptr);
  loop_.runAndWait([this] {
    video_.stop();  // no frame is pushed into the call after this
    call_.reset();
    lastmileProbe_.reset();
    microphoneTest_.stop();
    speakerTest_.stop();
    // A timer id of 0 means that no timer is running.
    if (statsTimer_) loop_.cancel(statsTimer_);
    if (indicationTimer_) loop_.cancel(indicationTimer_);
    if (watchdog_) loop_.cancel(watchdog_);
    catalogue_.reset();
  });
  // The loop ends before the members its tasks use are destroyed.
  loop_.stop();
  // The engine must have been created with new, and nothing may touch a member after this line.
  delete this;
}

// Runs task on the loop thread and returns when it is done, which is why callers can let their
// lambdas capture locals by reference. False means the task did not run, because the caller is on
// a media thread; callers with a result code turn this into ERR_REFUSED.
bool LiveEngine::control(const char* operation, const std::function<void()>& task) {
  if (loop_.runAndWait(task)) return true;
  refuseFromMediaThread(operation);
  return false;
}

void LiveEngine::refuseFromMediaThread(const char* operation) {
  log_.write("refused: %s was called from a media callback, whose thread it would have to wait for", operation);
}

// Returns code so that a caller can refuse in one statement. The handler hears of it later from
// the loop, not from inside the refused call, so the text is copied: why may be gone by then.
int LiveEngine::refuse(int code, const char* why) {
  log_.write("refused (%d): %s", code, why);
  std::string text = why;
  loop_.post([this, code, text] { notify([&](auto& h) { h.onError(code, text.c_str()); }); });
  return code;
}

int LiveEngine::initialize(const rtc::RtcEngineContext& context) {
  if (!context.eventHandler) return rtc::ERR_INVALID_ARGUMENT;
  appIdValid_ = IsValidAppId(context.appId);
  // The handler is stored even when the application id is invalid, so that onError can still reach
  // the program when joinChannel refuses for that reason.
  handler_.store(context.eventHandler);
  // The id is written on the loop thread because joinChannel's task reads it there.
  if (appIdValid_) loop_.runAndWait([&] { appId_ = context.appId; });
  // The application id is a credential: only its presence goes into the log.
  gchar* version = gst_version_string();
  log_.write("initialize: live engine, %s, application id %s", version, appIdValid_ ? "given" : "missing or too long");
  g_free(version);
  return appIdValid_ ? rtc::ERR_OK : rtc::ERR_INVALID_APP_ID;
}

int LiveEngine::enableLastmileTest() {
  // The time to open a session on the channel server tells how good the way there is.
  loop_.post([this] {
    lastmileProbe_ = std::make_unique<VideoRoom>(loop_, log_);
    std::int64_t started = sdk::SteadyMicroseconds();
    lastmileProbe_->open(
        serverSettings_.signalling,
        [this, started](bool ok, const std::string&) {
          std::int64_t ms = (sdk::SteadyMicroseconds() - started) / 1000;
          // The limits are exclusive: 99 ms is excellent, 100 ms is good, 300 ms is poor and 1000
          // ms or more is bad. A session that fails to open is down, however quickly it failed.
          int quality = !ok         ? rtc::QUALITY_DOWN
                        : ms < 100  ? rtc::QUALITY_EXCELLENT
                        : ms < 300  ? rtc::QUALITY_GOOD
                        : ms < 1000 ? rtc::QUALITY_POOR
                                    : rtc::QUALITY_BAD;
          log_.write("last mile: %s in %lld ms", ok ? "session opened" : "no session", static_cast<long long>(ms));
          notify([&](auto& h) { h.onLastmileQuality(quality); });
          // This callback belongs to the probe, so the probe is destroyed in a later task and not
          // while its own callback is still running.
          loop_.post([this] { lastmileProbe_.reset(); });
        },
        nullptr);
  });
  return rtc::ERR_OK;
}

int LiveEngine::setVideoProfile(int profile, bool swapWidthAndHeight) {
  rtc::VideoProfileSize size{};
  // An unknown profile is turned away before anything is stored, so profile_ is not replaced by a
  // number without a size.
  if (!rtc::videoProfileSize(profile, size)) return rtc::ERR_INVALID_ARGUMENT;
  bool ok = true;
  if (!control("setVideoProfile", [&] {
        profile_ = profile;
        swapProfile_ = swapWidthAndHeight;
        // Without a running capture the profile is just remembered; the next restartCapture()
        // reads it through profileSize().
        if (video_.running()) ok = restartCapture();
      }))
    return rtc::ERR_REFUSED;
  return ok ? rtc::ERR_OK : rtc::ERR_FAILED;
}

rtc::VideoProfileSize LiveEngine::profileSize() const {
  rtc::VideoProfileSize size{};
  rtc::videoProfileSize(profile_, size);
  // A swapped 640 x 480 profile becomes 480 x 640; the frame rate is unaffected.
  if (swapProfile_) std::swap(size.width, size.height);
  return size;
}

// Opens the current source at the current profile and replaces whatever capture runs. It reads
// sharedWindow_, the chosen camera and the profile from members, so callers must set these first.
// Loop thread only.
bool LiveEngine::restartCapture() {
  loop_.assertOnLoopThread();
  rtc::VideoProfileSize size = profileSize();
  std::string camera = sharedWindow_ ? "the shared window" : chosenDevice(sdk::DeviceKind::Camera);
  std::string why;
  GstElement* source = sharedWindow_ ? CreateScreenSource(sharedWindow_, why)
                                     : catalogue_->createElement(sdk::DeviceKind::Camera, camera);
  // The source is created before the old capture is touched: if that fails, a running capture
  // carries on and the program gets an onError.
  if (!source) {
    refuse(rtc::ERR_FAILED, sharedWindow_ ? why.c_str() : "the camera cannot be opened");
    return false;
  }
  // Both are reset before the start because the first frame can arrive on the streaming thread
  // before start() returns.
  firstFrameReported_ = false;
  previewStartedUs_ = sdk::SteadyMicroseconds();
  bool started = video_.start(
      source, size.width, size.height, size.frameRate, loop_.context(),
      [this](media::IVideoFrameObserver::VideoFrame& frame, std::int64_t captureTimeUs) {
        onCapturedFrame(frame, captureTimeUs);
      },
      [this](const std::string& why) {
        // Handled after the bus callback has returned: the pipeline it belongs to is replaced here.
        loop_.post([this, why] {
          log_.write("local video stopped: %s", why.c_str());
          // A lost window falls back to the camera, while a lost camera stops the capture, as
          // there is nothing to fall back to.
          if (sharedWindow_) return endScreenCapture("screen sharing ended: " + why);
          video_.stop();
          notify([&](auto& h) { h.onError(rtc::ERR_FAILED, ("local video stopped: " + why).c_str()); });
        });
      });
  log_.write("capture %s: %s at %dx%d, %d fps", started ? "started" : "failed", camera.c_str(), size.width, size.height,
             size.frameRate);
  return started;
}

// Runs on the capture's streaming thread. The scope marks the thread as a media thread, so that an
// engine call made from the observer is refused where it would otherwise wait for the loop while
// the loop may be waiting for this thread.
void LiveEngine::onCapturedFrame(media::IVideoFrameObserver::VideoFrame& frame, std::int64_t captureTimeUs) {
  ControlLoop::MediaThreadScope mediaThread;
  // The observer comes first: it may change the picture in place, and both the call and the
  // preview should get the changed one.
  if (auto* observer = videoObserver_.load()) observer->onCaptureVideoFrame(frame);
  call_->pushVideo(frame);
  if (previewing_) ShowOnView(canvases_.local(), frame, captureTimeUs);
  ++framesThisSecond_;
  // The exchange lets just one frame after each restart through, so the two callbacks come once
  // per capture start.
  if (!firstFrameReported_.exchange(true)) {
    // Plain numbers are copied out because the frame's buffer will be reused by the time the task
    // runs.
    int width = frame.width, height = frame.height;
    int elapsed = static_cast<int>((sdk::SteadyMicroseconds() - previewStartedUs_) / 1000);
    loop_.post([this, width, height, elapsed] {
      notify([&](auto& h) {
        h.onCameraReady();
        h.onFirstLocalVideoFrame(width, height, elapsed);
      });
    });
  }
}

// Brings the capture in line with what is needed. It is called after each change to the preview or
// the channel and does nothing when the state already fits, so a preview started during a call
// keeps the running capture.
void LiveEngine::updateCapture() {
  loop_.assertOnLoopThread();
  bool wanted = previewing_ || call_->inChannel();
  if (wanted == video_.running()) return;
  if (!wanted) {
    video_.stop();
    loop_.cancel(statsTimer_);
    statsTimer_ = 0;
    return;
  }
  if (!restartCapture()) return;
  // The count starts afresh so that frames from an earlier capture do not enter the first report.
  framesThisSecond_ = 0;
  statsTimer_ = loop_.every(1000, [this] {
    // In a call: what was encoded and sent; otherwise what the camera delivers for sending.
    rtc::LocalVideoStats stats{0, framesThisSecond_.exchange(0)};
    call_->sentVideoStats(stats);
    if (localVideoSent_) notify([&](auto& h) { h.onLocalVideoStats(stats); });
    return true;
  });
}

int LiveEngine::startPreview() {
  bool ok = true;
  if (!control("startPreview", [&] {
        // The flag goes up first because updateCapture() decides by it; it is taken back if no
        // capture runs afterwards.
        previewing_ = true;
        updateCapture();
        ok = video_.running();
        if (!ok) previewing_ = false;
      }))
    return rtc::ERR_REFUSED;
  return ok ? rtc::ERR_OK : rtc::ERR_FAILED;
}

int LiveEngine::stopPreview() {
  if (!control("stopPreview", [&] {
        // Stopping a preview that is not running succeeds without a callback.
        if (!previewing_) return;
        previewing_ = false;
        // In a channel the capture goes on for the call and only the drawing ends.
        updateCapture();
        notify([](auto& h) { h.onVideoStopped(); });
      }))
    return rtc::ERR_REFUSED;
  return rtc::ERR_OK;
}

int LiveEngine::joinChannel(const char*, const char* channelName, const char*, rtc::uid_t uid) {
  // Without a handler there is nobody to report to, so this is checked before refuse(), which
  // reports through it.
  if (!handler_.load()) return rtc::ERR_NOT_INITIALIZED;
  if (sdk::JoinRefusal refusal = CheckJoin(appIdValid_, channelName); refusal.code)
    return refuse(refusal.code, refusal.why);
  std::string channel = channelName;
  if (!control("joinChannel", [&] {
        call_->join(appId_, channel, uid);
        // This comes after the join because updateCapture() asks the call whether it is in a
        // channel. Its outcome does not change the result: ERR_OK says that the request was
        // carried to the call, not that the channel was entered.
        updateCapture();
      }))
    return rtc::ERR_REFUSED;
  return rtc::ERR_OK;
}

int LiveEngine::leaveChannel() {
  bool left = false;
  if (!control("leaveChannel", [&] {
        left = call_->leave();
        // After leaving, the capture stops unless a preview still needs it.
        updateCapture();
        if (left) notify([](auto& h) { h.onLeaveChannel(rtc::RtcStats{}); });
      }))
    return rtc::ERR_REFUSED;
  return left ? rtc::ERR_OK : rtc::ERR_NOT_IN_CHANNEL;
}

// There is a single text stream with a fixed id, so both options are ignored here, as the id is in
// sendStreamMessage().
int LiveEngine::createDataStream(int* streamId, bool, bool) {
  if (!streamId) return rtc::ERR_INVALID_ARGUMENT;
  *streamId = kTextStream;
  return rtc::ERR_OK;
}

int LiveEngine::sendStreamMessage(int, const char* data, std::size_t length) {
  if (!data || length == 0) return rtc::ERR_INVALID_ARGUMENT;
  // A message of exactly the maximum length is accepted.
  if (length > rtc::MAX_STREAM_MESSAGE_LENGTH) return rtc::ERR_DATA_STREAM_TOO_LONG;
  int result = rtc::ERR_OK;
  std::string text(data, length);
  if (!control("sendStreamMessage", [&] { result = call_->sendText(text); })) return rtc::ERR_REFUSED;
  return result;
}

// Collects what a publisher needs at the moment of asking. It creates device elements through
// chosenDevice(), so it must run on the loop thread.
Publisher::Settings LiveEngine::publisherSettings() {
  rtc::VideoProfileSize size = profileSize();
  // About 0.11 bits per pixel at 15 fps: 512 kbit/s for 640 x 480.
  int bitrate = std::max(100, size.width * size.height / 600 * size.frameRate / 15);
  return {size.width,
          size.height,
          size.frameRate,
          bitrate,
          createMicrophone(),
          createSpeakerMonitor(),
          volume(sdk::DeviceKind::Microphone),
          localAudioMuted_,
          localVideoSent_,
          serverSettings_.iceAddress};
}

GstElement* LiveEngine::createMicrophone() { return createAudioDevice(sdk::DeviceKind::Microphone); }

GstElement* LiveEngine::createSpeaker() { return createAudioDevice(sdk::DeviceKind::Speaker); }

GstElement* LiveEngine::createSpeakerMonitor() { return CreateSpeakerMonitor(createSpeaker()); }

// The stored choice is not changed by the fallback, so the chosen device is tried again the next
// time an element is needed.
GstElement* LiveEngine::createAudioDevice(sdk::DeviceKind kind) {
  std::string chosen = chosenDevice(kind);
  if (GstElement* element = catalogue_->createElement(kind, chosen)) return element;
  // The chosen device was unplugged: a call goes on with the first one there is (never none).
  std::string first = catalogue_->list(kind).front().id;
  log_.write("%s is gone; %s is used instead", chosen.c_str(), first.c_str());
  return catalogue_->createElement(kind, first);
}

int LiveEngine::setupRemoteVideo(const rtc::VideoCanvas& canvas) {
  int result = EngineBase::setupRemoteVideo(canvas);
  // Without waiting: any thread may bind a view.
  if (result == rtc::ERR_OK)
    loop_.post([this] {
      // A task still queued when the engine is released may find the call already gone.
      if (call_) call_->remoteViewsChanged();
    });
  return result;
}

// Returns whether the user has a view that took the frame. The view's time is the moment of
// arrival here, as no capture time comes with a received frame.
bool LiveEngine::remoteFrame(rtc::uid_t uid, media::IVideoFrameObserver::VideoFrame& frame) {
  ControlLoop::MediaThreadScope mediaThread;
  if (auto* observer = videoObserver_.load()) observer->onRenderVideoFrame(uid, frame);
  return ShowOnView(canvases_.remote(uid), frame, sdk::SteadyMicroseconds());
}

void LiveEngine::recordedAudio(media::IAudioFrameObserver::AudioFrame& frame) {
  ControlLoop::MediaThreadScope mediaThread;
  if (auto* observer = audioObserver_.load()) observer->onRecordAudioFrame(frame);
  // The program's own voice is metered as uid 0, and after the observer, so the level matches the
  // audio as the observer left it.
  speakerLevels_.add(0, frame);
}

void LiveEngine::playedAudio(rtc::uid_t uid, media::IAudioFrameObserver::AudioFrame& frame) {
  ControlLoop::MediaThreadScope mediaThread;
  if (auto* observer = audioObserver_.load()) observer->onPlaybackAudioFrameBeforeMixing(uid, frame);
  speakerLevels_.add(uid, frame);
}

void LiveEngine::setLocalAudioMuted(bool muted) {
  // The member is kept for the settings of the next publisher; the task applies the change to the
  // present call. setLocalVideoSent() works the same way.
  localAudioMuted_ = muted;
  control("setLocalAudioMuted", [&] { call_->setAudioMuted(muted); });
}

void LiveEngine::setLocalVideoSent(bool sent) {
  localVideoSent_ = sent;
  control("setLocalVideoSent", [&] { call_->setVideoSent(sent); });
}

void LiveEngine::setRemoteAudioMuted(bool muted) {
  remoteAudioMuted_ = muted;
  control("setRemoteAudioMuted", [&] { call_->updatePlayback(); });
}

bool LiveEngine::startScreenCapture(unsigned window) {
  bool ok = false;
  control("startScreenCapture", [&] {
    std::string why;
    if (!CanCapture(window, why)) {
      log_.write("screen capture of window 0x%x refused: %s", window, why.c_str());
      return;
    }
    // restartCapture() reads this to choose the source, so it is set first. With no capture
    // running it is only remembered until one starts.
    sharedWindow_ = window;
    ok = !video_.running() || restartCapture();
    if (!ok) {
      sharedWindow_ = 0;
      // The window could not be captured: with sharedWindow_ cleared, this goes back to the
      // camera.
      if (video_.running()) restartCapture();
      return;
    }
    log_.write("screen capture of window 0x%x", window);
    // A shared window can vanish at any time: look for it twice a second.
    if (!watchdog_)
      watchdog_ = loop_.every(500, [this] {
        std::string gone;
        if (sharedWindow_ && !CanCapture(sharedWindow_, gone)) {
          // The id is cleared first so that endScreenCapture() does not cancel the timer whose
          // task is running; returning false ends it instead.
          watchdog_ = 0;
          endScreenCapture("screen sharing ended: " + gone);
          return false;
        }
        return true;
      });
  });
  return ok;
}

// The program asked for this end, so unlike endScreenCapture() it sends no onError.
void LiveEngine::stopScreenCapture() {
  control("stopScreenCapture", [&] {
    if (!sharedWindow_) return;
    sharedWindow_ = 0;
    if (watchdog_) loop_.cancel(watchdog_);
    watchdog_ = 0;
    if (video_.running()) restartCapture();
  });
}

// Ends a sharing that failed by itself, found either by the watchdog or by a pipeline error. The
// camera takes over before the program is told, if a capture is still running.
void LiveEngine::endScreenCapture(const std::string& why) {
  loop_.assertOnLoopThread();
  log_.write("%s", why.c_str());
  sharedWindow_ = 0;
  if (watchdog_) loop_.cancel(watchdog_);
  watchdog_ = 0;
  if (video_.running()) restartCapture();
  notify([&](auto& h) { h.onError(rtc::ERR_FAILED, why.c_str()); });
}

void LiveEngine::setRemoteVideoMuted(bool muted) {
  log_.write("remote video %s", muted ? "not received" : "received");
  control("setRemoteVideoMuted", [&] {
    remoteVideoMuted_ = muted;
    call_->remoteViewsChanged();
  });
}

void LiveEngine::setUserVolume(rtc::uid_t uid, int percent) {
  log_.write("user %u plays at %d %%", uid, percent);
  control("setUserVolume", [&] {
    userVolumes_[uid] = percent;
    call_->updatePlayback();
  });
}

int LiveEngine::userVolume(rtc::uid_t uid) {
  auto it = userVolumes_.find(uid);
  // A user whose volume was not set plays at 100 percent.
  return it == userVolumes_.end() ? 100 : it->second;
}

void LiveEngine::setVolumeIndication(int intervalMs) {
  log_.write("volume indication every %d ms", intervalMs);
  control("setVolumeIndication", [&] {
    // The old timer goes first, so a new interval replaces the old one; 0 or less leaves the
    // indication off.
    if (indicationTimer_) loop_.cancel(indicationTimer_);
    indicationTimer_ = 0;
    if (intervalMs <= 0) return;
    int loudest = 0;
    speakerLevels_.take(loudest);  // what was heard before belongs to no indication
    indicationTimer_ = loop_.every(static_cast<unsigned>(intervalMs), [this] {
      int loudest = 0;
      // The levels are taken even while the microphone test runs, so that they do not pile up into
      // the first indication after it.
      std::vector<rtc::AudioVolumeInfo> speakers = speakerLevels_.take(loudest);
      // While the microphone test runs, its levels are the indication (the device dialog's meter).
      if (!microphoneTest_.running())
        notify([&](auto& h) {
          h.onAudioVolumeIndication(speakers.data(), static_cast<unsigned>(speakers.size()), loudest);
        });
      return true;
    });
  });
}

std::vector<sdk::DeviceEntry> LiveEngine::devices(sdk::DeviceKind kind) {
  std::vector<sdk::DeviceEntry> list;
  // If the call is refused on a media thread, the list stays empty; currentDevice() likewise gives
  // an empty id.
  control("devices", [&] { list = catalogue_->list(kind); });
  return list;
}

std::string LiveEngine::currentDevice(sdk::DeviceKind kind) {
  std::string id;
  control("currentDevice", [&] { id = chosenDevice(kind); });
  return id;
}

std::string LiveEngine::chosenDevice(sdk::DeviceKind kind) {
  loop_.assertOnLoopThread();
  auto it = currentDevices_.find(kind);
  // Until a device is chosen, the first one listed counts as current. This relies on the catalogue
  // listing at least one device of each kind.
  return it != currentDevices_.end() ? it->second : catalogue_->list(kind).front().id;
}

bool LiveEngine::chooseDevice(sdk::DeviceKind kind, const std::string& id) {
  bool known = false;
  control("chooseDevice", [&] {
    for (const sdk::DeviceEntry& device : catalogue_->list(kind)) known = known || device.id == id;
    if (!known) return;
    // The choice is stored before the pipelines move, because the functions that create the new
    // elements look it up.
    currentDevices_[kind] = id;
    log_.write("device chosen: %s", id.c_str());
    // Running pipelines move to the new device at once; a call goes on without a new negotiation.
    if (kind == sdk::DeviceKind::Camera && video_.running()) restartCapture();
    if (kind == sdk::DeviceKind::Microphone && call_->publishing()) call_->useMicrophone(createMicrophone());
    if (kind == sdk::DeviceKind::Speaker) call_->speakerChanged();
  });
  return known;
}

int LiveEngine::volume(sdk::DeviceKind kind) { return volumes_[VolumeSlot(kind)].load(); }

void LiveEngine::setVolume(sdk::DeviceKind kind, int volume) {
  // The stored value serves pipelines started later, which read it through volume(); the task
  // adjusts those that exist now.
  volumes_[VolumeSlot(kind)] = volume;
  control("setVolume", [&] {
    if (kind == sdk::DeviceKind::Microphone) {
      microphoneTest_.setGain(volume);
      call_->setMicrophoneVolume(volume);
    }
    if (kind == sdk::DeviceKind::Speaker) {
      speakerTest_.setVolume(volume);
      call_->updatePlayback();
    }
  });
}

int LiveEngine::startMicrophoneTest(int intervalMs) {
  if (intervalMs < 10) return rtc::ERR_INVALID_ARGUMENT;
  bool ok = false;
  if (!control("startMicrophoneTest", [&] {
        GstElement* source = createMicrophone();
        // The test gets its own microphone element and reports its level as uid 0, in place of the
        // regular indication.
        ok = source && microphoneTest_.start(source, volume(sdk::DeviceKind::Microphone), intervalMs, loop_.context(),
                                             [this](int level) {
                                               rtc::AudioVolumeInfo speaker{0, static_cast<unsigned>(level)};
                                               notify([&](auto& h) { h.onAudioVolumeIndication(&speaker, 1, level); });
                                             });
      }))
    return rtc::ERR_REFUSED;
  return ok ? rtc::ERR_OK : rtc::ERR_FAILED;
}

int LiveEngine::stopMicrophoneTest() {
  if (!control("stopMicrophoneTest", [&] { microphoneTest_.stop(); })) return rtc::ERR_REFUSED;
  return rtc::ERR_OK;
}

int LiveEngine::startSpeakerTest(const char* wavePath) {
  // Opening the file here catches a missing or unreadable path before a speaker element is
  // created.
  if (!wavePath || !std::ifstream(wavePath)) return rtc::ERR_INVALID_ARGUMENT;
  bool ok = false;
  if (!control("startSpeakerTest", [&] {
        GstElement* sink = createSpeaker();
        ok = sink && speakerTest_.start(wavePath, sink, volume(sdk::DeviceKind::Speaker), loop_.context());
      }))
    return rtc::ERR_REFUSED;
  if (!ok) log_.write("speaker test refused: %s does not play", wavePath);
  // The file could be opened, so a failed start is reported as an argument that does not play.
  return ok ? rtc::ERR_OK : rtc::ERR_INVALID_ARGUMENT;
}

int LiveEngine::stopSpeakerTest() {
  if (!control("stopSpeakerTest", [&] { speakerTest_.stop(); })) return rtc::ERR_REFUSED;
  return rtc::ERR_OK;
}

}  // namespace quelvo::live
