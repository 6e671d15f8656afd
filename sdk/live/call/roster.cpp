#include "live/call/roster.h"

#include <malloc.h>

#include <algorithm>
#include <optional>
#include <utility>

#include "common/steady_clock.h"
#include "live/call/text_queue.h"
#include "live/gst/volume_gain.h"

namespace quelvo::live {
namespace {

// How long after a user's first decoded picture its video is paused when no view shows it: the program
// lists a user on that picture and sets up its view then.
constexpr unsigned kUnshownGraceMs = 2000;

// Long enough for a departed user's streaming threads to have ended.
constexpr unsigned kReturnMemoryAfterMs = 1000;

}  // namespace

Roster::Roster(ControlLoop& loop, sdk::EngineLog& log, CallHost& host, CallMedia& media, VideoRoom& videoRoom,
               ChannelRoom room, std::string iceAddress, rtc::uid_t ownUid, Events events)
    : loop_(loop),
      log_(log),
      host_(host),
      media_(media),
      videoRoom_(videoRoom),
      room_(std::move(room)),
      iceAddress_(std::move(iceAddress)),
      ownUid_(ownUid),
      events_(std::move(events)) {}

void Roster::add(const Participants& participants, bool publishing) {
  for (const Participant& participant : participants) add(participant, publishing);
}

void Roster::add(const Participant& participant, bool publishing) {
  rtc::uid_t uid = participant.uid;
  if (uid == ownUid_) {
    if (participant.id != std::to_string(ownUid_))
      log_.write("ignored participant \"%s\": its id stands for our own uid", participant.id.c_str());
    return;
  }
  auto it = users_.find(uid);
  if (it != users_.end() && it->second.id() != participant.id)
    return log_.write("ignored participant \"%s\": its id stands for the uid of \"%s\"", participant.id.c_str(),
                      it->second.id().c_str());
  if (it == users_.end()) {
    it = users_.try_emplace(uid, loop_, log_, participant).first;
    int elapsed = events_.elapsedMs();
    notify([&](auto& h) { h.onUserJoined(uid, elapsed); });
  }
  RemoteUser& remote = it->second;
  if (!publishing) return;
  if (!remote.published()) {
    // The room's places are the server's count of publishers: one who only attends takes none, and a
    // server that names more publishers than the room holds is not believed.
    if (publishers() >= kPublishersPerRoom - 1)
      return log_.write("ignored user %u's media: the room is full (%zu publishers)", uid, kPublishersPerRoom);
    remote.setPublished();
    events_.published(uid);
  }
  if (!remote.handle()) subscribe(uid);
}

std::size_t Roster::publishers() const {
  return static_cast<std::size_t>(
      std::count_if(users_.begin(), users_.end(), [](const auto& entry) { return entry.second.published(); }));
}

void Roster::gone(const std::vector<std::string>& ids) {
  for (const std::string& id : ids) {
    rtc::uid_t uid = UidForParticipantId(id);
    auto it = users_.find(uid);
    if (it == users_.end() || it->second.id() != id) continue;
    remove(uid, it->second.offlineReason(sdk::SteadyMicroseconds()));
  }
}

void Roster::reconcile(const Participants& present) {
  for (const Participant& participant : present) add(participant, participant.publishing);
  std::vector<rtc::uid_t> gone;
  for (const auto& [uid, remote] : users_) {
    const std::string& id = remote.id();
    if (std::none_of(present.begin(), present.end(), [&](const Participant& p) { return p.id == id; }))
      gone.push_back(uid);
  }
  for (rtc::uid_t uid : gone) remove(uid, users_.at(uid).offlineReason(sdk::SteadyMicroseconds()));
}

RemoteUser* Roster::currentSubscription(rtc::uid_t uid, std::uint64_t subscription) {
  auto it = users_.find(uid);
  return it != users_.end() && it->second.isSubscription(subscription) ? &it->second : nullptr;
}

void Roster::subscribe(rtc::uid_t uid) {
  std::uint64_t subscription = ++subscriptions_;
  users_.at(uid).beginSubscription(subscription);
  videoRoom_.attach(liveness_.guard([this, uid, subscription](VideoRoom::Handle handle) {
    RemoteUser* current = currentSubscription(uid, subscription);
    if (!current) {
      // The user left (or left and came back) while the handle was being made: nobody will use it.
      if (handle) videoRoom_.detach(handle);
      return;
    }
    current->setHandle(handle);
    if (!handle) return;
    videoRoom_.onEvents(handle, [this, uid](const HandleEvent& event) { onEvent(uid, event); });
    auto answered = liveness_.guard([this, uid, subscription](const RoomAnswer& answer) {
      // A reply for a handle the user's leaving has detached: its offer is for no one.
      if (!currentSubscription(uid, subscription)) return;
      if (!answer.sdp || answer.errorCode) {
        log_.write("user %u cannot be received: %s", uid, answer.error.c_str());
        // Without a handle it is subscribed again when the room lists it next.
        currentSubscription(uid, subscription)->endSubscription(videoRoom_);
        return;
      }
      subscribed(uid, *answer.sdp);
    });
    videoRoom_.joinAsSubscriber(handle, room_.room, room_.pin, current->id(), std::move(answered));
  }));
}

void Roster::subscribed(rtc::uid_t uid, const std::string& offer) {
  RemoteUser& remote = users_.at(uid);
  VideoRoom::Handle handle = remote.handle();
  auto answered = [this, uid, handle](const std::string& answer) {
    if (answer.empty() || !users_.count(uid)) return;
    videoRoom_.start(handle, answer, liveness_.guard([this, uid](const RoomAnswer& started) {
      if (started.errorCode) return log_.write("user %u: %s", uid, started.error.c_str());
      // A new subscription sends everything: video that was paused is paused again.
      auto it = users_.find(uid);
      if (started.answered && it != users_.end()) updateVideoSending(it->second);
    }));
  };
  bool started = remote.newSubscriber().start(offer, iceAddress_, host_.createSpeaker(), playbackGain(uid),
                                              host_.playbackMuted(), subscriberHandlers(uid, handle), answered);
  if (!started) return log_.write("user %u cannot be received: no pipeline", uid);
  remote.takeEarlyCandidates();
}

Subscriber::Handlers Roster::subscriberHandlers(rtc::uid_t uid, VideoRoom::Handle handle) {
  std::shared_ptr<RemoteUser::Counters> counters = users_.at(uid).counters();
  Subscriber::Handlers handlers;
  handlers.video = [this, uid, counters](media::IVideoFrameObserver::VideoFrame& frame) {
    ++counters->frames;
    counters->width = frame.width;
    counters->height = frame.height;
    bool shown = media_.remoteFrame(uid, frame);
    int width = frame.width, height = frame.height;
    bool firstDecoded = !counters->decoded.exchange(true);
    bool firstShown = shown && !counters->shown.exchange(true);
    if (firstDecoded || firstShown)
      loop_.post(liveness_.guard([this, uid, counters, width, height, firstDecoded, firstShown] {
        firstPictures(uid, counters, width, height, firstDecoded, firstShown);
      }));
  };
  handlers.audio = [this, uid, counters](media::IAudioFrameObserver::AudioFrame& frame) {
    ++counters->audioFrames;
    media_.playedAudio(uid, frame);
  };
  handlers.channel.text = [this, uid](const std::string&, const std::string& text) { onText(uid, text); };
  handlers.channel.binary = [this, uid](const std::string&, const std::string& bytes) { onState(uid, bytes); };
  handlers.candidate = liveness_.guard(
      [this, handle](const std::string& candidate, unsigned mline) { videoRoom_.trickle(handle, candidate, mline); });
  handlers.error = [this, uid](const std::string& why) { log_.write("receiving user %u: %s", uid, why.c_str()); };
  return handlers;
}

void Roster::firstPictures(rtc::uid_t uid, const std::shared_ptr<RemoteUser::Counters>& counters, int width, int height,
                           bool decoded, bool shown) {
  auto it = users_.find(uid);
  if (it == users_.end()) return;
  // Before the handler hears of it: a handler that leaves the call takes the record with it.
  if (decoded && it->second.counters() == counters)
    it->second.allowPauseAfter(kUnshownGraceMs, [this, &remote = it->second] { updateVideoSending(remote); });
  int elapsed = events_.elapsedMs();
  if (decoded) notify([&](auto& h) { h.onFirstRemoteVideoDecoded(uid, width, height, elapsed); });
  if (shown) notify([&](auto& h) { h.onFirstRemoteVideoFrame(uid, width, height, elapsed); });
}

void Roster::onEvent(rtc::uid_t uid, const HandleEvent& event) {
  auto it = users_.find(uid);
  if (it == users_.end()) return;
  if (event.kind == HandleEvent::Kind::Candidate) return it->second.addCandidate(event.mline, event.candidate);
  if (event.kind == HandleEvent::Kind::HangUp) log_.write("the server hung up user %u's connection", uid);
}

void Roster::onText(rtc::uid_t uid, const std::string& text) {
  auto it = users_.find(uid);
  if (it == users_.end() || !it->second.texts().take(text.size(), sdk::SteadyMicroseconds())) return;
  notify([&](auto& h) { h.onStreamMessage(uid, kTextStream, text.data(), text.size()); });
}

void Roster::onState(rtc::uid_t uid, const std::string& bytes) {
  auto it = users_.find(uid);
  std::int64_t now = sdk::SteadyMicroseconds();
  if (it == users_.end() || !it->second.states().take(now)) return;
  std::optional<PeerState> state = ReadPeerState(bytes);
  if (!state) return;
  RemoteUser& remote = it->second;
  remote.stateCame(now);
  if (remote.setAudioMuted(state->audioMuted)) notify([&](auto& h) { h.onUserMuteAudio(uid, state->audioMuted); });
  if (remote.setVideoMuted(state->videoMuted)) notify([&](auto& h) { h.onUserMuteVideo(uid, state->videoMuted); });
  events_.state(remote, *state);
}

void Roster::retune(std::int64_t nowUs) {
  for (auto& [uid, remote] : users_) remote.retune(nowUs);
}

bool Roster::stalled(const RemoteUser& remote, std::int64_t nowUs) const {
  // The server answered us when two of the user's states should have come: the way to us works.
  bool serverAnswers = videoRoom_.lastHeardUs() > remote.heard().stateUs + 2 * kStateIntervalMs * 1000;
  return ReceiveAnew(remote.heard(), serverAnswers, nowUs);
}

void Roster::receiveStalledAnew(std::int64_t nowUs) {
  for (auto& [uid, remote] : users_) {
    if (!stalled(remote, nowUs)) continue;
    log_.write("user %u went silent while the server answers us: receiving it anew", uid);
    remote.endSubscription(videoRoom_);
    // Its silence was most likely a dead link both ways: it is subscribing to us anew too.
    remote.receivedAnew(nowUs);
    subscribe(uid);
  }
}

void Roster::remove(rtc::uid_t uid, int reason) {
  auto it = users_.find(uid);
  if (it == users_.end()) return;
  it->second.endSubscription(videoRoom_);
  users_.erase(it);
  // The user's pipelines freed their memory in the heaps of the streaming threads that made it, in
  // pieces that stay resident: given back to the system once those threads are gone, or a long call
  // with many comers and goers only grows.
  loop_.after(kReturnMemoryAfterMs, [] { malloc_trim(0); });
  log_.write("user %u left (%s)", uid, reason == rtc::USER_OFFLINE_QUIT ? "quit" : "dropped");
  notify([&](auto& h) { h.onUserOffline(uid, reason); });
  events_.left();
}

void Roster::reportStats(double seconds) {
  for (auto& [uid, remote] : users_) {
    IncomingTexts::Dropped dropped = remote.texts().takeDropped();
    if (dropped.tooLong || dropped.tooMany)
      log_.write("user %u: dropped %d texts over %zu bytes and %d over %zu a second", uid, dropped.tooLong,
                 rtc::MAX_STREAM_MESSAGE_LENGTH, dropped.tooMany, IncomingTexts::kPerSecond);
    if (int states = remote.states().takeRefused())
      log_.write("user %u: dropped %d states over %zu a second", uid, states, RemoteUser::kStatesPerSecond);
    rtc::RemoteVideoStats stats{};
    int audioQuality = rtc::QUALITY_GOOD;
    if (!remote.takeStats(seconds, stats, audioQuality)) continue;
    notify([&](auto& h) {
      h.onRemoteVideoStats(stats);
      h.onAudioQuality(stats.uid, audioQuality, 0, 0);
    });
  }
}

void Roster::viewsChanged() {
  for (auto& [uid, remote] : users_) updateVideoSending(remote);
}

void Roster::updateVideoSending(RemoteUser& remote) {
  remote.updateVideoSending(videoRoom_, host_.remoteViewSet(remote.uid()), host_.remoteVideoMuted());
}

void Roster::speakerChanged() {
  for (auto& [uid, remote] : users_)
    if (Subscriber* subscriber = remote.subscriber()) subscriber->setSpeaker(host_.createSpeaker());
}

void Roster::updatePlayback() {
  for (auto& [uid, remote] : users_)
    if (Subscriber* subscriber = remote.subscriber()) subscriber->setPlayback(playbackGain(uid), host_.playbackMuted());
}

double Roster::playbackGain(rtc::uid_t uid) {
  return VolumeGain(host_.playbackVolume()) * std::clamp(host_.userVolume(uid), 0, 200) / 100.0;
}

}  // namespace quelvo::live
