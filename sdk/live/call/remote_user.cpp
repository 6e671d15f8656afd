/*
 * Carries one remote user's subscription from beginSubscription, through setHandle and
 * newSubscriber, to endSubscription, and keeps the record usable for the next one. Candidates that
 * arrive before there is a subscriber wait in the record until takeEarlyCandidates hands them
 * over. The times in heard_ link the rest: retune notes when media came, receivedAnew marks a
 * fresh start, and offlineReason and receipt judge the user by them.
 */
#include "live/call/remote_user.h"

#include <algorithm>

#include "common/steady_clock.h"

namespace quelvo::live {

RemoteUser::RemoteUser(ControlLoop& loop, sdk::EngineLog& log, const Participant& participant)
    : loop_(loop),
      log_(log),
      uid_(participant.uid),
      id_(participant.id),
      engine_(participant.engine),
      seenUs_(sdk::SteadyMicroseconds()) {}

RemoteUser::~RemoteUser() {
  // The timer's callback holds this, so it must not outlive the record.
  if (pauseTimer_) loop_.cancel(pauseTimer_);
  if (subscriber_) subscriber_->stop();
}

void RemoteUser::beginSubscription(std::uint64_t number) {
  // Not 0, so that Roster::add, which subscribes when handle() is 0, does not subscribe a second
  // time while the handle is being made.
  handle_ = -1;
  subscription_ = number;
}

Subscriber& RemoteUser::newSubscriber() {
  subscriber_ = std::make_unique<Subscriber>(loop_, log_, "user " + std::to_string(uid_));
  return *subscriber_;
}

void RemoteUser::addCandidate(unsigned mline, const std::string& candidate) {
  // The server may trickle before its offer has been answered.
  if (subscriber_)
    subscriber_->peer().addRemoteCandidate(mline, candidate);
  else
    earlyCandidates_.emplace_back(mline, candidate);
}

void RemoteUser::takeEarlyCandidates() {
  for (auto& [mline, candidate] : earlyCandidates_) subscriber_->peer().addRemoteCandidate(mline, candidate);
  earlyCandidates_.clear();
}

void RemoteUser::endSubscription(VideoRoom& room) {
  if (subscriber_) subscriber_->stop();
  subscriber_.reset();
  // At -1 there is no handle to detach yet; Roster detaches it when the reply arrives under a
  // number that is no longer current.
  if (handle_ > 0) room.detach(handle_);
  handle_ = 0;
}

void RemoteUser::receivedAnew(std::int64_t nowUs) {
  earlyCandidates_.clear();
  // A new subscription sends its video again, so the next updateVideoSending must see a difference
  // to pause it; mayPause_ stays, and no second grace period is needed.
  videoPaused_ = false;
  readyForUs_ = false;
  heard_.receivedAnewUs = nowUs;
}

void RemoteUser::allowPauseAfter(unsigned delayMs, std::function<void()> update) {
  if (pauseTimer_) loop_.cancel(pauseTimer_);
  pauseTimer_ = loop_.after(delayMs, [this, update = std::move(update)] {
    // Cleared first: the timer has fired, and neither the destructor nor a later call should
    // cancel its old number.
    pauseTimer_ = 0;
    mayPause_ = true;
    update();
  });
}

void RemoteUser::updateVideoSending(VideoRoom& room, bool viewSet, bool noneWanted) {
  bool pause = noneWanted || (mayPause_ && !viewSet);
  // Leaves videoPaused_ as it was while the video cannot be addressed yet, so a later call still
  // sends the change.
  if (pause == videoPaused_ || !subscriber_ || subscriber_->videoMid().empty()) return;
  videoPaused_ = pause;
  log_.write("user %u: video %s", uid_,
             !pause       ? "resumed"
             : noneWanted ? "paused at the server: no remote video is wanted"
                          : "paused at the server: no view shows it");
  // The answer is only logged: the handle's owner may be gone by then, this record with it.
  room.configure(handle_, subscriber_->videoMid(), !pause, [&log = log_, uid = uid_](const RoomAnswer& answer) {
    if (answer.errorCode) log.write("user %u: %s", uid, answer.error.c_str());
  });
}

void RemoteUser::retune(std::int64_t nowUs) {
  if (!subscriber_) return;
  subscriber_->retune();
  if (subscriber_->mediaCame()) heard_.mediaUs = nowUs;
}

int RemoteUser::offlineReason(std::int64_t nowUs) const {
  // A user never heard (0) counts as having quit; one last heard 7 s ago was dropped, one heard 5
  // s ago quit.
  bool silent = heard_.stateUs && nowUs - heard_.stateUs > kSilenceUs;
  return silent ? rtc::USER_OFFLINE_DROPPED : rtc::USER_OFFLINE_QUIT;
}

std::optional<Receipt> RemoteUser::receipt(bool& troubled) {
  // Only data that has arrived proves the server relays its data to us: its channel being open does
  // not (the server may not count the subscription ready yet).
  troubled = false;
  // Also covers a user never heard, where both times are 0.
  if (heard_.stateUs <= heard_.receivedAnewUs) return std::nullopt;
  JitterTuner::ResentStreams video = subscriber_ ? subscriber_->resentStreams() : JitterTuner::ResentStreams{};
  CountsSince since = TakeCountsSince(video.counts, videoToldUntil_);
  troubled = since.troubled;
  return Receipt{uid_, since.lostShare, video.queueMs, video.jitterRiseMs};
}

bool RemoteUser::takeStats(double seconds, rtc::RemoteVideoStats& video, int& audioQuality) {
  if (!subscriber_) return false;
  // Taking the counts resets them, so seconds must be the time since the previous call, and not 0.
  // Over 2 s, 250000 bytes give 1000 kbit/s, and 59 frames give 29.5 + 0.5 = 30.
  video = {uid_,
           0,
           counters_->width.load(),
           counters_->height.load(),
           static_cast<int>(subscriber_->takeReceivedVideoBytes() * 8 / 1000 / seconds),
           static_cast<int>(counters_->frames.exchange(0) / seconds + 0.5)};
  // A muted user is expected to send no audio, so its silence is not reported as a failure.
  audioQuality = counters_->audioFrames.exchange(0) > 0 || audioMuted_ ? rtc::QUALITY_GOOD : rtc::QUALITY_DOWN;
  return true;
}

}  // namespace quelvo::live
