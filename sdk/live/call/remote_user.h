// One other user of the call, as this side receives it: the server's participant id, its
// subscription (a handle, then a Subscriber, and the candidates that came before it), the counters
// its streaming threads keep, whether its video is paused at the server and the timer that allows it,
// what its states told and when it was last heard. The call decides when to subscribe, receive anew
// or let it go. Control thread, but for the counters.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/engine_log.h"
#include "live/adapt/jitter_tuner.h"
#include "live/call/incoming_texts.h"
#include "live/call/peer_state.h"
#include "live/call/per_second_bound.h"
#include "live/call/remote_silence.h"
#include "live/loop/control_loop.h"
#include "live/signalling/video_room.h"
#include "live/webrtc/subscriber.h"
#include "quelvo/rtc_engine.h"

namespace quelvo::live {

class RemoteUser {
 public:
  // Counted on streaming threads, read by the statistics.
  struct Counters {
    std::atomic<int> frames{0}, audioFrames{0}, width{0}, height{0};
    std::atomic<bool> decoded{false}, shown{false};
  };

  RemoteUser(ControlLoop& loop, sdk::EngineLog& log, const Participant& participant);
  // Its pause timer ends with it, and its subscriber stops.
  ~RemoteUser();
  RemoteUser(const RemoteUser&) = delete;
  RemoteUser& operator=(const RemoteUser&) = delete;

  rtc::uid_t uid() const { return uid_; }
  const std::string& id() const { return id_; }
  // It sends states and awaits being ready for texts (a browser does neither).
  bool engine() const { return engine_; }
  // The room has listed it with media: it holds one of the room's places for publishers.
  bool published() const { return published_; }
  // When this side first heard of the user.
  std::int64_t seenUs() const { return seenUs_; }
  void setPublished() { published_ = true; }

  // Its subscription: 0 when there is none, -1 while its handle is being made.
  VideoRoom::Handle handle() const { return handle_; }
  // A subscription begins, numbered so that replies for an earlier one tell themselves apart.
  void beginSubscription(std::uint64_t number);
  bool isSubscription(std::uint64_t number) const { return subscription_ == number; }
  void setHandle(VideoRoom::Handle handle) { handle_ = handle; }
  // The subscriber that receives it from now on, made here.
  Subscriber& newSubscriber();
  Subscriber* subscriber() { return subscriber_.get(); }
  // The server's candidate for the subscription's connection: to the subscriber, or kept until the
  // subscriber has started (takeEarlyCandidates).
  void addCandidate(unsigned mline, const std::string& candidate);
  void takeEarlyCandidates();
  // Stops receiving it and detaches the handle; the record stays.
  void endSubscription(VideoRoom& room);
  // Its silence made a new subscription: what was kept for the old one goes, and its texts wait until
  // its state says that its new subscription carries them.
  void receivedAnew(std::int64_t nowUs);

  // Its video is paused at the server while no view shows it, from delayMs after this call on (a
  // program that shows it has had time to set up its view); update then applies it.
  void allowPauseAfter(unsigned delayMs, std::function<void()> update);
  // Pauses or resumes its video at the server as its view (viewSet) says; paused whatever the view
  // while the program wants no remote video (noneWanted).
  void updateVideoSending(VideoRoom& room, bool viewSet, bool noneWanted);
  std::shared_ptr<Counters> counters() const { return counters_; }

  // What its state told: each returns whether it changed.
  bool setAudioMuted(bool muted) { return std::exchange(audioMuted_, muted) != muted; }
  bool setVideoMuted(bool muted) { return std::exchange(videoMuted_, muted) != muted; }
  // Whether it receives our data; returns whether it just began to.
  bool setReadyForUs(bool ready) { return ready && !std::exchange(readyForUs_, ready); }
  bool readyForUs() const { return readyForUs_; }
  void stateCame(std::int64_t nowUs) { heard_.stateUs = nowUs; }
  const RemoteHeard& heard() const { return heard_; }
  IncomingTexts& texts() { return texts_; }
  // An engine sends its state once a second, and again on each change of its mutes: more than
  // kStatesPerSecond come only from a peer that floods us, and are dropped.
  static constexpr std::size_t kStatesPerSecond = 5;
  PerSecondBound& states() { return states_; }
  // Once a second, before the state message: its jitter buffers are retuned and its media counted.
  void retune(std::int64_t nowUs);
  // Why the server says it is gone: its states had stopped (its network died) or not (it left).
  int offlineReason(std::int64_t nowUs) const;

  // What our state message tells of it, and whether its video was asked for again or lost since the
  // last one; nothing while its data has not come since it was received anew.
  std::optional<Receipt> receipt(bool& troubled);
  // Its statistics over the last seconds; false without a subscriber.
  bool takeStats(double seconds, rtc::RemoteVideoStats& video, int& audioQuality);

 private:
  ControlLoop& loop_;
  sdk::EngineLog& log_;
  rtc::uid_t uid_;
  std::string id_;  // the server's participant id
  bool engine_;
  bool published_ = false;
  std::int64_t seenUs_;
  VideoRoom::Handle handle_ = 0;
  std::uint64_t subscription_ = 0;  // which subscription made the handle: replies to an earlier one are stale
  std::unique_ptr<Subscriber> subscriber_;
  std::vector<std::pair<unsigned, std::string>> earlyCandidates_;  // before the subscriber has started
  std::shared_ptr<Counters> counters_ = std::make_shared<Counters>();
  unsigned pauseTimer_ = 0;
  bool mayPause_ = false;  // its video was decoded a while ago: a program that shows it has had time
  bool videoPaused_ = false;
  bool audioMuted_ = false, videoMuted_ = false;
  bool readyForUs_ = false;  // its state says it receives our data
  IncomingTexts texts_;
  PerSecondBound states_{kStatesPerSecond};
  RemoteHeard heard_;
  JitterCounts videoToldUntil_;  // its video's counts when our last state told its loss
};

}  // namespace quelvo::live
