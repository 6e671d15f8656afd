#include "live/call/call.h"

#include <algorithm>
#include <optional>
#include <random>
#include <utility>

#include "common/steady_clock.h"

namespace quelvo::live {
namespace {

constexpr unsigned kStatsIntervalMs = 2000;
// An engine publishes within a second or two of joining (seconds under the sanitizers): texts wait
// for one that has not yet for this long, and no longer, so that one that never publishes is dropped
// before a text has waited its longest for it (TextQueue::kWaitUs) and is not counted as missed.
constexpr std::int64_t kPublishGraceUs = 4'000'000;
static_assert(kPublishGraceUs < TextQueue::kWaitUs);
constexpr unsigned kRetryMs = 1000;

// Janus VideoRoom error codes.
constexpr std::int64_t kNoSuchRoom = 426;
constexpr std::int64_t kRoomExists = 427;
constexpr std::int64_t kWrongPin = 433;
constexpr std::int64_t kIdExists = 436;

rtc::uid_t RandomUid() {
  static std::mt19937 random{std::random_device{}()};
  return std::uniform_int_distribution<rtc::uid_t>(1, 0x7fffffff)(random);
}

}  // namespace

Call::Call(ControlLoop& loop, sdk::EngineLog& log, CallHost& host, CallMedia& media, ServerSettings server)
    : loop_(loop), log_(log), host_(host), media_(media), server_(std::move(server)) {}

Call::~Call() { closeAll(); }

WebRtcPeer::CandidateHandler Call::trickleTo(VideoRoom::Handle handle) {
  return liveness_.guard(
      [this, handle](const std::string& candidate, unsigned mline) { videoRoom_->trickle(handle, candidate, mline); });
}

int Call::elapsedMs() const { return static_cast<int>((sdk::SteadyMicroseconds() - joinStartedUs_) / 1000); }

void Call::join(const std::string& appId, const std::string& channel, rtc::uid_t uid) {
  loop_.assertOnLoopThread();
  closeAll();
  texts_.clear();
  channel_ = channel;
  room_ = RoomForChannel(appId, channel);
  pickedUid_ = uid == 0;
  uid_ = pickedUid_ ? RandomUid() : uid;
  joinStartedUs_ = sdk::SteadyMicroseconds();
  state_ = State::Joining;
  log_.write("joining channel %s as %u", channel.c_str(), uid_);
  connect();
}

void Call::connect() {
  videoRoom_ = std::make_unique<VideoRoom>(loop_, log_);
  auto opened = liveness_.guard([this](bool ok, const std::string& why) {
    if (ok) return connected();
    fail(rtc::ERR_CONNECTION_FAILED, why);
  });
  SignallingSettings signalling = server_.signalling;
  signalling.room = room_.room;
  videoRoom_->open(signalling, std::move(opened), liveness_.guard([this] { connectionLost(); }));
}

void Call::connected() {
  videoRoom_->attach(liveness_.guard([this](VideoRoom::Handle handle) {
    if (!handle) return fail(rtc::ERR_CONNECTION_FAILED, "the channel server offers no rooms");
    publisherHandle_ = handle;
    videoRoom_->onEvents(handle, [this](const HandleEvent& event) { onPublisherEvent(event); });
    findRoom();
  }));
}

void Call::findRoom() {
  // Asked first, so that the server's log does not name the room each time a user joins (making a
  // room that is there is an error it logs).
  videoRoom_->exists(publisherHandle_, room_.room, liveness_.guard([this](const RoomAnswer& answer) {
    if (!answer.answered || answer.errorCode)
      return fail(rtc::ERR_CONNECTION_FAILED, "the channel's room cannot be found: " + answer.error);
    if (answer.exists) return checkRoom();
    createRoom();
  }));
}

void Call::createRoom() {
  NewRoom room{room_.room, room_.pin, NewRoomSecret(), kPublishersPerRoom};
  videoRoom_->create(publisherHandle_, room, liveness_.guard([this](const RoomAnswer& answer) {
    if (!answer.answered || (answer.errorCode && answer.errorCode != kRoomExists))
      return fail(rtc::ERR_CONNECTION_FAILED, "the channel's room cannot be made: " + answer.error);
    if (answer.errorCode == kRoomExists) return checkRoom();
    joinRoom();
  }));
}

void Call::checkRoom() {
  // Whoever knows a room's id can make that room first, with no pin or a pin of its own and a secret
  // it keeps, and then manage it: forward everyone's media, record it, throw users out. A room made
  // by this channel's users lets in only those who know its pin: one that takes a wrong pin is not
  // theirs. (One with another pin refuses ours, and the join fails.)
  auto answered = liveness_.guard([this](const RoomAnswer& answer) {
    if (answer.errorCode == kWrongPin) return joinRoom();
    if (answer.errorCode == kNoSuchRoom) return createRoom();  // it went meanwhile
    if (answer.answered && !answer.errorCode)
      return refuse(rtc::ERR_REFUSED,
                    "the channel's room on the server was not made by its users (it takes any pin): "
                    "the call is not joined");
    fail(rtc::ERR_CONNECTION_FAILED, "the channel's room cannot be checked: " + answer.error);
  });
  videoRoom_->joinAsPublisher(publisherHandle_, room_.room, NewRoomSecret(), std::to_string(uid_), kEngineDisplay,
                              std::move(answered));
}

void Call::joinRoom() {
  auto answered = liveness_.guard([this](const RoomAnswer& answer) {
    std::int64_t error = answer.errorCode;
    if (error == kIdExists && (pickedUid_ || state_ == State::Reconnecting)) {
      // A picked uid is replaced; our own earlier self may linger on the server for a moment after a
      // lost connection: try again shortly.
      if (pickedUid_ && state_ == State::Joining) uid_ = RandomUid();
      retryTimer_ = loop_.after(state_ == State::Joining ? 0 : kRetryMs, [this] {
        retryTimer_ = 0;
        joinRoom();
      });
      return;
    }
    if (error == kIdExists)
      return fail(rtc::ERR_UID_CONFLICT, "uid " + std::to_string(uid_) + " is already in channel " + channel_);
    if (error == kNoSuchRoom) return createRoom();  // the last one left and the room went with it
    if (!answer.answered || error || answer.videoroom != "joined")
      return fail(rtc::ERR_CONNECTION_FAILED, "the channel cannot be joined: " + answer.error);
    joined(answer);
  });
  videoRoom_->joinAsPublisher(publisherHandle_, room_.room, room_.pin, std::to_string(uid_), kEngineDisplay,
                              std::move(answered));
}

void Call::joined(const RoomAnswer& answer) {
  bool rejoined = state_ == State::Reconnecting;
  state_ = State::Joined;
  log_.write("%s channel %s as %u after %d ms", rejoined ? "rejoined" : "joined", channel_.c_str(), uid_, elapsedMs());
  int elapsed = elapsedMs();
  notify([&](auto& h) {
    if (rejoined)
      h.onRejoinChannelSuccess(channel_.c_str(), uid_, elapsed);
    else
      h.onJoinChannelSuccess(channel_.c_str(), uid_, elapsed);
  });
  if (state_ != State::Joined) return;  // the handler left at once
  makeRoster();
  publish();
  roster_->add(answer.attendees, false);
  roster_->add(answer.publishers, true);
  stateTimer_ = loop_.every(kStateIntervalMs, [this] {
    // Measured just before they are told: with the two on timers of their own, the queue a state
    // told was up to a second old.
    std::int64_t now = sdk::SteadyMicroseconds();
    roster_->retune(now);
    // Every user that publishes receives us too, whether or not its states say so.
    if (publisher_) publisher_->setReceivers(roster_->publishers());
    sendState();
    flushTexts();
    if (state_ == State::Joined) roster_->receiveStalledAnew(now);
    return true;
  });
  lastStatsUs_ = sdk::SteadyMicroseconds();
  statsTimer_ = loop_.every(kStatsIntervalMs, [this] {
    reportStats();
    return true;
  });
}

void Call::fail(int code, const std::string& why) {
  log_.write("channel %s: %s", channel_.c_str(), why.c_str());
  // The server may be still starting, or it lost what the call had there: joined anew.
  if (state_ == State::Reconnecting || state_ == State::Resuming) {
    state_ = State::Reconnecting;
    return retryLater();
  }
  end(code, why);
}

void Call::refuse(int code, const std::string& why) {
  log_.write("channel %s: %s", channel_.c_str(), why.c_str());
  end(code, why);
}

void Call::end(int code, const std::string& why) {
  dropTexts();
  closeAll();
  state_ = State::Idle;
  notify([&](auto& h) { h.onError(code, why.c_str()); });
}

void Call::publish() {
  publishAnswered_ = false;
  publisher_ = std::make_unique<Publisher>(loop_, log_);
  VideoRoom::Handle handle = publisherHandle_;
  WebRtcPeer::DataChannelHandlers channel;
  channel.open = [this] {
    texts_.sendingFrom(sdk::SteadyMicroseconds());
    sendState();
    flushTexts();
  };
  bool started = publisher_->start(
      host_.publisherSettings(), [this](auto& frame) { media_.recordedAudio(frame); }, std::move(channel),
      trickleTo(handle),
      [this](const std::string& offer) {
        if (offer.empty()) return fail(rtc::ERR_FAILED, "the local media cannot be offered");
        videoRoom_->publish(publisherHandle_, offer, liveness_.guard([this](const RoomAnswer& answer) {
          if (!answer.answered) return;  // the connection dropped: the claimed session is asked again
          if (!answer.sdp || answer.errorCode)
            return fail(rtc::ERR_FAILED, "the server refused the local media: " + answer.error);
          publishAnswered_ = true;
          publisher_->peer().setRemote("answer", *answer.sdp, [this](bool ok) {
            if (!ok) fail(rtc::ERR_FAILED, "the server's answer cannot be used");
          });
        }));
      },
      [this](const std::string& why) { log_.write("publishing: %s", why.c_str()); });
  if (!started) return fail(rtc::ERR_FAILED, "the local media cannot be published");
  std::lock_guard lock(sendingMutex_);
  sending_ = publisher_.get();
}

void Call::onPublisherEvent(const HandleEvent& event) {
  switch (event.kind) {
    case HandleEvent::Kind::Candidate:
      if (publisher_) publisher_->peer().addRemoteCandidate(event.mline, event.candidate);
      return;
    case HandleEvent::Kind::MediaUp:
      log_.write("publishing to channel %s", channel_.c_str());
      return notify([](auto& h) { h.onMediaStarted(); });
    case HandleEvent::Kind::HangUp:
      log_.write("the server hung up the publishing connection: %s", event.reason.c_str());
      // Only a connection the server had taken up: the hang-up of one we replaced ourselves is old news.
      if (state_ == State::Joined && publishAnswered_) republish("our media no longer reaches the server", false);
      return;
    case HandleEvent::Kind::Room: break;
    case HandleEvent::Kind::Other: return;
  }
  if (!roster_) return;  // not in the room yet
  roster_->add(event.room.publishers, true);
  roster_->add(event.room.joining, false);
  roster_->gone(event.room.gone);
}

void Call::republish(const char* why, bool unpublishFirst) {
  log_.write("publishing again: %s", why);
  endPublishing();
  publishAnswered_ = false;
  if (!unpublishFirst) return publish();
  // "Not published" is as good an answer as "unpublished": either way the server holds none of our media.
  videoRoom_->unpublish(publisherHandle_, liveness_.guard([this](const RoomAnswer& answer) {
    if (answer.answered) publish();
  }));
}

void Call::makeRoster() {
  Roster::Events events;
  // A user that was in the call before the connection was lost is back once it publishes again.
  events.published = [this](rtc::uid_t uid) { texts_.userBack(uid); };
  events.left = [this] { flushTexts(); };
  events.state = [this](RemoteUser& remote, const PeerState& state) { stateCame(remote, state); };
  events.elapsedMs = [this] { return elapsedMs(); };
  roster_ = std::make_unique<Roster>(loop_, log_, host_, media_, *videoRoom_, room_, server_.iceAddress, uid_,
                                     std::move(events));
}

void Call::remoteViewsChanged() {
  loop_.assertOnLoopThread();
  if (roster_) roster_->viewsChanged();
}

void Call::stateCame(RemoteUser& remote, const PeerState& state) {
  auto us = std::find_if(state.receiving.begin(), state.receiving.end(),
                         [this](const Receipt& receipt) { return receipt.uid == uid_; });
  bool ready = us != state.receiving.end();
  // What it tells of our video (its loss, its queue on the way, its jitter's rise) steers how fast we
  // send: slower when its link is full, no faster while the link nears full.
  if (ready && publisher_) {
    ReceiverReports told;
    told.loss = us->videoLoss.value_or(0);
    told.queueMs = us->videoQueueMs;
    told.jitterRiseMs = us->videoJitterRiseMs;
    publisher_->reportReceiver(remote.uid(), told);
  }
  // A user that subscribed to us anew stops listing us until its new subscription carries our data.
  if (remote.setReadyForUs(ready)) flushTexts();
}

void Call::sendState() {
  if (!publisher_) return;
  PeerState state{audioMuted_, !videoSent_, {}};
  for (auto& [uid, remote] : roster_->users()) {
    bool troubled = false;
    if (std::optional<Receipt> receipt = remote.receipt(troubled)) state.receiving.push_back(*receipt);
    if (troubled) publisher_->reportDownlinkTrouble();
  }
  publisher_->peer().sendBinary(WritePeerState(state));
}

int Call::sendText(const std::string& text) {
  loop_.assertOnLoopThread();
  if (state_ == State::Idle) return rtc::ERR_NOT_IN_CHANNEL;
  texts_.push(text, sdk::SteadyMicroseconds());
  flushTexts();
  return rtc::ERR_OK;
}

TextQueue::Users Call::textUsers() const {
  TextQueue::Users users;
  if (!roster_) return users;
  // Texts go to other participants at once: delivery to them is not confirmed. Nor are they held for
  // an engine that has not published: it has no data channel to receive them on, unless it joined
  // only just and is about to (a text sent before would never reach it).
  std::int64_t now = sdk::SteadyMicroseconds();
  for (const auto& [uid, remote] : roster_->users())
    if (remote.engine() && (remote.published() || now - remote.seenUs() < kPublishGraceUs))
      users[uid] = remote.readyForUs();
  return users;
}

void Call::flushTexts() {
  bool canSend = publisher_ && publisher_->peer().dataChannelOpen();
  deliver(texts_.flush(canSend, textUsers(), sdk::SteadyMicroseconds()));
}

void Call::dropTexts() { deliver(texts_.dropAll(textUsers())); }

void Call::deliver(const TextQueue::Delivery& delivery) {
  for (const TextQueue::Settled& text : delivery) {
    for (rtc::uid_t uid : text.missedBy) {
      log_.write("a chat text did not reach user %u", uid);
      notify([&](auto& h) { h.onStreamMessageError(uid, kTextStream, rtc::ERR_NOT_READY, 1, 0); });
    }
    if (text.send) publisher_->peer().sendText(text.text);
    notify([](auto& h) { h.onStreamMessageSettled(kTextStream); });
  }
}

void Call::reportStats() {
  std::int64_t now = sdk::SteadyMicroseconds();
  roster_->reportStats(std::max(0.001, static_cast<double>(now - lastStatsUs_) / 1e6));
  lastStatsUs_ = now;
}

bool Call::sentVideoStats(rtc::LocalVideoStats& stats) {
  loop_.assertOnLoopThread();
  if (!publisher_) return false;
  stats.sentBitrate = static_cast<int>(publisher_->takeSentVideoBytes() * 8 / 1000);
  stats.sentFrameRate = publisher_->takeSentFrames();
  return true;
}

void Call::connectionLost() {
  if (state_ == State::Idle) return;
  log_.write("connection to the channel server lost; trying to come back");
  // Texts written meanwhile are for the users of the call: they are awaited when the call is back.
  texts_.await(textUsers());
  // Only a joined connection has a roster: a join that was under way starts anew.
  bool wasJoined = roster_ != nullptr;
  state_ = State::Resuming;
  joinStartedUs_ = sdk::SteadyMicroseconds();
  resume(wasJoined);
  notify([](auto& h) { h.onConnectionLost(); });
}

void Call::resume(bool wasJoined) {
  auto answered = liveness_.guard([this, wasJoined](SessionOutcome outcome) {
    if (outcome == SessionOutcome::Unreachable) {
      retryTimer_ = loop_.after(kRetryMs, [this, wasJoined] {
        retryTimer_ = 0;
        resume(wasJoined);
      });
      return;
    }
    state_ = State::Reconnecting;
    if (outcome == SessionOutcome::Refused) {
      log_.write("the server no longer holds our session: joining anew");
      return retryLater();
    }
    if (wasJoined) return resumed();
    // A join was under way: the claimed session may hold us half in the room. It ends (closing it
    // ends it at the server), so that the join anew does not find our own earlier self there.
    log_.write("ended the session of the unfinished join: joining anew");
    retryLater();
  });
  videoRoom_->resume(std::move(answered), liveness_.guard([this] { connectionLost(); }));
}

void Call::resumed() {
  state_ = State::Joined;
  log_.write("claimed the session back: channel %s goes on after %d ms", channel_.c_str(), elapsedMs());
  int elapsed = elapsedMs();
  notify([&](auto& h) { h.onRejoinChannelSuccess(channel_.c_str(), uid_, elapsed); });
  if (state_ != State::Joined) return;  // the handler left at once
  // Texts wait no longer for the users we kept: their media never stopped.
  for (const auto& [uid, remote] : roster_->users()) texts_.userBack(uid);
  if (!publishAnswered_) republish("our offer was on its way when the connection dropped", true);
  videoRoom_->listParticipants(publisherHandle_, room_.room, liveness_.guard([this](const RoomAnswer& answer) {
    if (answer.videoroom != "participants")
      return log_.write("the room's participants cannot be listed: %s", answer.error.c_str());
    roster_->reconcile(answer.participants);
  }));
}

void Call::retryLater() {
  closeAll();
  retryTimer_ = loop_.after(kRetryMs, [this] {
    retryTimer_ = 0;
    connect();
  });
}

bool Call::leave() {
  loop_.assertOnLoopThread();
  if (state_ == State::Idle) return false;
  log_.write("leaving channel %s", channel_.c_str());
  dropTexts();
  closeAll();
  state_ = State::Idle;
  return true;
}

void Call::closeAll() {
  liveness_.renew();
  for (unsigned* timer : {&stateTimer_, &statsTimer_, &retryTimer_}) {
    if (*timer) loop_.cancel(*timer);
    *timer = 0;
  }
  roster_.reset();
  endPublishing();
  publisherHandle_ = 0;
  videoRoom_.reset();
}

void Call::endPublishing() {
  {
    std::lock_guard lock(sendingMutex_);
    sending_ = nullptr;
  }
  publisher_.reset();
}

void Call::pushVideo(const media::IVideoFrameObserver::VideoFrame& frame) {
  std::lock_guard lock(sendingMutex_);
  if (sending_) sending_->pushVideo(frame);
}

void Call::setAudioMuted(bool muted) {
  loop_.assertOnLoopThread();
  audioMuted_ = muted;
  if (publisher_) publisher_->setAudioMuted(muted);
  sendState();
}

void Call::setVideoSent(bool sent) {
  loop_.assertOnLoopThread();
  videoSent_ = sent;
  if (publisher_) publisher_->setVideoSent(sent);
  sendState();
}

void Call::setMicrophoneVolume(int volume) {
  loop_.assertOnLoopThread();
  if (publisher_) publisher_->setMicrophoneVolume(volume);
}

void Call::useMicrophone(GstElement* microphone) {
  loop_.assertOnLoopThread();
  if (!publisher_) {
    gst_object_unref(gst_object_ref_sink(microphone));
    return;
  }
  if (!publisher_->setMicrophone(microphone)) log_.write("the new microphone cannot be used in the call");
}

void Call::speakerChanged() {
  loop_.assertOnLoopThread();
  if (roster_) roster_->speakerChanged();
  if (publisher_) publisher_->setSpeakerMonitor(host_.createSpeakerMonitor());
}

void Call::updatePlayback() {
  loop_.assertOnLoopThread();
  if (roster_) roster_->updatePlayback();
}

}  // namespace quelvo::live
