// The other users of the call and what this side receives of each: a user comes when the room names
// it and goes when the room says it left, or no longer lists it after the connection came back. Each
// publishing user is subscribed to, received anew when it goes silent while the server answers us, and
// its video paused at the server while no view shows it. The engine's handler hears who came and
// went, each one's first pictures, mutes, texts and statistics. Control thread.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "common/engine_log.h"
#include "live/call/call_host.h"
#include "live/call/channel_room.h"
#include "live/call/peer_state.h"
#include "live/call/remote_user.h"
#include "live/loop/control_loop.h"
#include "live/loop/liveness.h"
#include "live/signalling/video_room.h"

namespace quelvo::live {

class Roster {
 public:
  // What the call does with the users, beyond telling the handler.
  struct Events {
    // It takes a publisher's place: from now on it is to receive our texts.
    std::function<void(rtc::uid_t)> published;
    std::function<void()> left;  // after the handler heard of it
    // The user's state, after its mutes were told: what it says of us.
    std::function<void(RemoteUser&, const PeerState&)> state;
    std::function<int()> elapsedMs;  // since the join began, for the handler's events
  };
  using Users = std::map<rtc::uid_t, RemoteUser>;

  Roster(ControlLoop& loop, sdk::EngineLog& log, CallHost& host, CallMedia& media, VideoRoom& videoRoom,
         ChannelRoom room, std::string iceAddress, rtc::uid_t ownUid, Events events);
  Roster(const Roster&) = delete;
  Roster& operator=(const Roster&) = delete;

  // Users in the room (publishing: with media to receive).
  void add(const Participants& participants, bool publishing);
  void add(const Participant& participant, bool publishing);
  // The room says these participants left.
  void gone(const std::vector<std::string>& ids);
  // The room's participants as the server lists them: who came and went while its events were lost.
  void reconcile(const Participants& present);

  // Once a second, before the state message: jitter buffers retuned and media counted.
  void retune(std::int64_t nowUs);
  // Users whose states stopped while the server still answers us: their subscriptions have failed.
  void receiveStalledAnew(std::int64_t nowUs);
  void reportStats(double seconds);

  // Views were set up or removed: video no view shows is paused at the server, and resumed once one does.
  void viewsChanged();
  void speakerChanged();
  void updatePlayback();

  // The users that hold a publisher's place.
  std::size_t publishers() const;
  Users& users() { return users_; }
  const Users& users() const { return users_; }

 private:
  // The speaker's volume times the user's own.
  double playbackGain(rtc::uid_t uid);
  template <typename F>
  void notify(F&& f) {
    if (auto* handler = host_.handler()) f(*handler);
  }
  void subscribe(rtc::uid_t uid);
  // The user's record while the subscription is still the current one; nullptr once it left or
  // subscribed again.
  RemoteUser* currentSubscription(rtc::uid_t uid, std::uint64_t subscription);
  void subscribed(rtc::uid_t uid, const std::string& offer);
  Subscriber::Handlers subscriberHandlers(rtc::uid_t uid, VideoRoom::Handle handle);
  void firstPictures(rtc::uid_t uid, const std::shared_ptr<RemoteUser::Counters>& counters, int width, int height,
                     bool decoded, bool shown);
  void onEvent(rtc::uid_t uid, const HandleEvent& event);
  void onText(rtc::uid_t uid, const std::string& text);
  void onState(rtc::uid_t uid, const std::string& bytes);
  bool stalled(const RemoteUser& remote, std::int64_t nowUs) const;
  void remove(rtc::uid_t uid, int reason);
  void updateVideoSending(RemoteUser& remote);

  ControlLoop& loop_;
  sdk::EngineLog& log_;
  CallHost& host_;
  CallMedia& media_;
  VideoRoom& videoRoom_;
  ChannelRoom room_;
  std::string iceAddress_;
  rtc::uid_t ownUid_;
  Events events_;
  std::uint64_t subscriptions_ = 0;
  // Posted work and replies end with the roster. Before the users: their streaming threads take
  // witnesses until their subscribers have stopped.
  Liveness liveness_;
  Users users_;
};

}  // namespace quelvo::live
