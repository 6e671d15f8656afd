// A call in one channel, on the channel server (Janus VideoRoom): joining (and rejoining after the
// connection comes back), publishing the local media, the state message and the chat texts it sends,
// and the roster of the other users (roster.h), which receives them. Runs on the control thread (debug
// builds assert it); frames come on streaming threads.
//
// Between engines, each user's data channel carries chat texts as text messages and the user's state
// as binary messages (about once a second): its mutes and the users whose data it is ready to receive.
//
// When the signalling connection drops, the call claims its session back on a new connection and the
// media flows on meanwhile; only when the server no longer holds the session is the channel joined anew.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "live/call/call_host.h"
#include "live/call/channel_room.h"
#include "live/call/peer_state.h"
#include "live/call/roster.h"
#include "live/call/text_queue.h"
#include "live/loop/liveness.h"
#include "live/signalling/video_room.h"
#include "live/webrtc/publisher.h"
#include "quelvo/rtc_engine.h"

namespace quelvo::live {

struct ServerSettings {
  SignallingSettings signalling;
  std::string iceAddress;  // the one address media may use; empty: every address
};

class Call {
 public:
  Call(ControlLoop& loop, sdk::EngineLog& log, CallHost& host, CallMedia& media, ServerSettings server);
  ~Call();
  Call(const Call&) = delete;
  Call& operator=(const Call&) = delete;

  // Joins (uid 0: the channel picks a free one); the outcome comes as events.
  void join(const std::string& appId, const std::string& channel, rtc::uid_t uid);
  // Leaves at once; false when not in a channel.
  bool leave();
  bool inChannel() const { return state_ != State::Idle; }

  // Any thread: a captured frame to send.
  void pushVideo(const media::IVideoFrameObserver::VideoFrame& frame);
  // Queues a chat text; it goes out (in order) when every other user is ready to receive it.
  int sendText(const std::string& text);
  void setAudioMuted(bool muted);
  void setVideoSent(bool sent);
  void setMicrophoneVolume(int volume);
  void updatePlayback();  // after the playback volume or mute changed
  // Whether the call sends, so that a microphone chosen now is one it takes.
  bool publishing() const { return publisher_ != nullptr; }
  // The call moves to this microphone (taken over) without a new negotiation.
  void useMicrophone(GstElement* microphone);
  // The playback device changed: the call moves to it (elements from the host) without a new
  // negotiation.
  void speakerChanged();
  // Views were set up or removed: video no view shows is paused at the server, and resumed once one does.
  void remoteViewsChanged();
  // The rate sent in the last second, when publishing.
  bool sentVideoStats(rtc::LocalVideoStats& stats);

 private:
  // Resuming: the connection dropped and the held session is being claimed back, with the media kept;
  // Reconnecting: joining anew.
  enum class State { Idle, Joining, Joined, Resuming, Reconnecting };
  template <typename F>
  void notify(F&& f) {
    if (auto* handler = host_.handler()) f(*handler);
  }
  int elapsedMs() const;
  void connect();
  void connected();
  // The channel's room: checked when it is there, else made.
  void findRoom();
  void createRoom();
  void joinRoom();
  void joined(const RoomAnswer& answer);
  // A step failed: joined anew while reconnecting, else the call ends with the error.
  void fail(int code, const std::string& why);
  // The call ends with the error, even while reconnecting: trying again gives the same answer.
  void refuse(int code, const std::string& why);
  void end(int code, const std::string& why);
  // The room exists already: joined only when it is one that this channel's users made.
  void checkRoom();
  void publish();
  // Our media reaches the server no more (or may not): published again on the same handle.
  void republish(const char* why, bool unpublishFirst);
  void onPublisherEvent(const HandleEvent& event);
  // The roster that receives the users of this connection.
  void makeRoster();
  // What a user's state says of us.
  void stateCame(RemoteUser& remote, const PeerState& state);
  void sendState();
  TextQueue::Users textUsers() const;
  void flushTexts();
  // The call ends: queued texts are reported undelivered and dropped.
  void dropTexts();
  void deliver(const TextQueue::Delivery& delivery);
  void reportStats();
  void connectionLost();
  // Claims the session back; wasJoined: the call goes on with it, else it ends and the join starts anew.
  void resume(bool wasJoined);
  void resumed();
  // Reconnecting: everything of the last attempt ends, and the next one starts shortly.
  void retryLater();
  // Ends every connection of the call.
  void closeAll();
  // No frame is pushed into the publisher any more, and it stops.
  void endPublishing();
  WebRtcPeer::CandidateHandler trickleTo(VideoRoom::Handle handle);

  ControlLoop& loop_;
  sdk::EngineLog& log_;
  CallHost& host_;
  CallMedia& media_;
  ServerSettings server_;
  State state_ = State::Idle;
  std::string channel_;
  ChannelRoom room_;
  rtc::uid_t uid_ = 0;
  bool pickedUid_ = false;  // uid_ was chosen here: another may be tried when it is taken
  std::int64_t joinStartedUs_ = 0;
  std::unique_ptr<VideoRoom> videoRoom_;
  VideoRoom::Handle publisherHandle_ = 0;
  std::unique_ptr<Publisher> publisher_;
  bool publishAnswered_ = false;  // the server answered our offer: what it holds of our media is known
  std::mutex sendingMutex_;       // the capture thread pushes into publisher_ under it
  Publisher* sending_ = nullptr;
  std::unique_ptr<Roster> roster_;  // with the connection
  TextQueue texts_;
  bool audioMuted_ = false, videoSent_ = true;
  unsigned stateTimer_ = 0, statsTimer_ = 0, retryTimer_ = 0;
  std::int64_t lastStatsUs_ = 0;
  Liveness liveness_;  // replies of an earlier connection are dropped
};

}  // namespace quelvo::live
