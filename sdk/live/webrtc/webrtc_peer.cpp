/*
 * Runs the webrtcbin of a pipeline that the caller has built: descriptions, candidates, data
 * channels and statistics. Signals and promise replies may come on GStreamer's threads; their data
 * is copied there and posted to the control loop, where the caller's handlers run. Those tasks are
 * guarded by the peer's liveness, which stop() renews. The list of watched channels is touched by
 * both sides and has its own mutex. A peer must be started before descriptions are exchanged or a
 * channel is opened.
 */
#include "live/webrtc/webrtc_peer.h"

#include "live/webrtc/rtp_sessions.h"
#include "quelvo/no_throw.h"

#define GST_USE_UNSTABLE_API
#include <gst/sdp/sdp.h>
#include <gst/webrtc/webrtc.h>

namespace quelvo::live {
namespace {

// g_object_set warns about a property that the class lacks, so an ICE object without this one is
// left as it is.
void SetIfPresent(GObject* object, const char* property, gboolean value) {
  if (g_object_class_find_property(G_OBJECT_GET_CLASS(object), property))
    g_object_set(object, property, value, nullptr);
}

// Restricts gathering to one address and turns off what would reach beyond it.
bool RestrictIce(GstElement* webrtc, const std::string& address) {
  g_autoptr(GObject) ice = nullptr;
  g_object_get(webrtc, "ice-agent", &ice, nullptr);
  if (!ice) return false;
  bool restricted = true;
  // An empty address sets no limit and counts as success; one that the ICE agent refuses makes the
  // whole call fail, and start() with it.
  if (!address.empty()) {
    gboolean added = FALSE;
    g_signal_emit_by_name(ice, "add-local-ip-address", address.c_str(), &added);
    restricted = added;
  }
  SetIfPresent(ice, "ice-tcp", FALSE);
  g_autoptr(GObject) agent = nullptr;
  if (g_object_class_find_property(G_OBJECT_GET_CLASS(ice), "agent")) g_object_get(ice, "agent", &agent, nullptr);
  if (agent) {
    SetIfPresent(agent, "upnp", FALSE);
    SetIfPresent(agent, "ice-tcp", FALSE);
  }
  return restricted;
}

// A promise whose reply is handed to the control thread.
// It may come after the peer has gone: done is guarded by the peer's liveness. A webrtcbin that
// closes may drop a promise unreplied: the reply's state goes with the promise then.
struct PromiseReply {
  // Outlives the promise, since the reply is posted to it from whatever thread settles the
  // promise.
  ControlLoop& loop;
  std::function<void(const GstStructure*)> done;
};

// Runs when the promise leaves its pending state, so the wait below returns at once. An
// interrupted or expired promise gives done a null structure.
void OnPromise(GstPromise* promise, gpointer data) {
  auto* reply = static_cast<PromiseReply*>(data);
  util::NoThrow("a WebRTC reply", [&] {
    const GstStructure* answer =
        gst_promise_wait(promise) == GST_PROMISE_RESULT_REPLIED ? gst_promise_get_reply(promise) : nullptr;
    // Owned by the task: freed when it has run, and also when it is dropped unrun (the loop stopped).
    std::shared_ptr<GstStructure> copy(answer ? gst_structure_copy(answer) : nullptr, [](GstStructure* structure) {
      if (structure) gst_structure_free(structure);
    });
    // The reply belongs to the promise, which may be gone when the task runs: hence the copy.
    // Moving done out is right because a promise is settled only once.
    reply->loop.post([done = std::move(reply->done), copy] { done(copy.get()); });
  });
}

// The caller's reference: released once the promise has been handed to webrtcbin.
GstPromise* Promise(ControlLoop& loop, const Liveness& liveness, std::function<void(const GstStructure*)> done) {
  // The guard is taken when the request is made, not when the reply comes, so it belongs to the
  // run that asked.
  return gst_promise_new_with_change_func(OnPromise, new PromiseReply{loop, liveness.guard(std::move(done))},
                                          [](gpointer data) { delete static_cast<PromiseReply*>(data); });
}

}  // namespace

WebRtcPeer::WebRtcPeer(ControlLoop& loop, sdk::EngineLog& log, std::string name)
    : loop_(loop), log_(log), name_(std::move(name)) {}

// The way from a streaming thread's signal to the control thread: the guard ties the task to the
// liveness of the moment it is posted.
void WebRtcPeer::onControl(std::function<void()> task) { loop_.post(liveness_.guard(std::move(task))); }

// Takes the pipeline over, also when it fails. It must hold a webrtcbin named "webrtc". The
// handlers are stored and the signals connected before the pipeline runs, so that the first
// candidate or channel finds them in place.
bool WebRtcPeer::start(GstElement* pipeline, const std::string& iceAddress, DataChannelHandlers channelHandlers,
                       const std::function<void()>& prepare, CandidateHandler onCandidate, ErrorHandler onError) {
  loop_.assertOnLoopThread();
  // This lookup returns a reference of our own, which stop() releases after the pipeline has been
  // stopped.
  webrtc_ = gst_bin_get_by_name(GST_BIN(pipeline), "webrtc");
  if (!webrtc_ || !RestrictIce(webrtc_, iceAddress)) {
    log_.write("%s: ICE cannot be restricted to %s", name_.c_str(), iceAddress.c_str());
    if (webrtc_) gst_object_unref(webrtc_);
    webrtc_ = nullptr;
    // Sinking turns a floating reference into a real one, which the unref then drops: a refused
    // pipeline is not leaked.
    gst_object_unref(gst_object_ref_sink(pipeline));
    return false;
  }
  onCandidate_ = std::move(onCandidate);
  channelHandlers_ = std::move(channelHandlers);
  {
    // Before the signals are connected: watchChannel ignores a channel that comes while this is
    // false.
    std::lock_guard lock(channelsMutex_);
    watching_ = true;
  }
  TuneSessions(webrtc_);
  g_signal_connect(webrtc_, "on-ice-candidate", G_CALLBACK(OnIceCandidate), this);
  g_signal_connect(webrtc_, "on-data-channel", G_CALLBACK(OnDataChannel), this);
  if (prepare) {
    // In READY the elements are open but no data flows yet: prepare() can still complete the
    // pipeline.
    gst_element_set_state(pipeline, GST_STATE_READY);
    prepare();
  }
  g_signal_connect(webrtc_, "notify::ice-gathering-state", G_CALLBACK(OnGatheringState), this);
  // The text is taken out of the message at once, and onError gets it in a task of its own,
  // outside the pipeline's message callback.
  bool started = pipeline_.start(pipeline, loop_.context(), [this, onError](GstMessage* message) {
    if (GST_MESSAGE_TYPE(message) != GST_MESSAGE_ERROR) return;
    std::string why = ErrorText(message);
    log_.write("%s: %s", name_.c_str(), why.c_str());
    onControl([onError, why] { onError(why); });
  });
  if (!started) stop();
  return started;
}

// The order matters: first pending tasks lose their liveness, then the signals are cut, and only
// then does the pipeline go. Also cleans up after a failed start, and each step copes with a peer
// that has no webrtcbin.
void WebRtcPeer::stop() {
  loop_.assertOnLoopThread();
  liveness_.renew();
  if (webrtc_) g_signal_handlers_disconnect_by_data(webrtc_, this);
  {
    // The flag and the list change under one lock: a channel arriving on a streaming thread is
    // either in the list already and disconnected here, or finds watching_ false and is left
    // alone.
    std::lock_guard lock(channelsMutex_);
    watching_ = false;
    for (GObject* channel : watchedChannels_) {
      g_signal_handlers_disconnect_by_data(channel, this);
      g_object_unref(channel);
    }
    watchedChannels_.clear();
  }
  // A borrowed pointer, kept alive by the list just cleared, so it must not outlast it.
  channel_ = nullptr;
  channelOpen_ = false;
  pipeline_.stop();
  if (webrtc_) gst_object_unref(webrtc_);
  webrtc_ = nullptr;
}

void WebRtcPeer::openDataChannel(const char* label) {
  GObject* channel = nullptr;
  g_signal_emit_by_name(webrtc_, "create-data-channel", label, nullptr, &channel);
  if (!channel) {
    log_.write("%s: no data channel could be opened", name_.c_str());
    return;
  }
  // Set before the channel is watched, because the task posted by OnChannelOpen compares against
  // it.
  channel_ = channel;
  watchChannel(channel);
  g_object_unref(channel);  // watchChannel holds its own reference
}

// Called on the control thread for our own channel and on a streaming thread for the server's. The
// reference keeps the channel alive until stop() has disconnected its handlers.
void WebRtcPeer::watchChannel(GObject* channel) {
  std::lock_guard lock(channelsMutex_);
  if (!watching_) return;
  watchedChannels_.push_back(G_OBJECT(g_object_ref(channel)));
  g_signal_connect(channel, "on-open", G_CALLBACK(OnChannelOpen), this);
  g_signal_connect(channel, "on-message-string", G_CALLBACK(OnChannelText), this);
  g_signal_connect(channel, "on-message-data", G_CALLBACK(OnChannelData), this);
}

void WebRtcPeer::OnDataChannel(GstElement*, GObject* channel, gpointer data) {
  // Watched at once, on this streaming thread: the server opens a channel with the first message it
  // relays on it, which would be gone by the time a task on the control thread ran.
  util::NoThrow("a new data channel", [&] { static_cast<WebRtcPeer*>(data)->watchChannel(channel); });
}

namespace {

std::string Label(GObject* channel) {
  g_autofree gchar* label = nullptr;
  g_object_get(channel, "label", &label, nullptr);
  return label ? label : "";
}

}  // namespace

void WebRtcPeer::OnChannelOpen(GObject* channel, gpointer data) {
  util::NoThrow("a data channel opening", [&] {
    auto* self = static_cast<WebRtcPeer*>(data);
    self->onControl([self, channel] {
      // Only our own channel's opening allows sending. The pointer is compared and never followed,
      // so the task needs no reference to it.
      if (channel != self->channel_) return;
      self->channelOpen_ = true;
      if (self->channelHandlers_.open) self->channelHandlers_.open();
    });
  });
}

void WebRtcPeer::OnChannelText(GObject* channel, gchar* text, gpointer data) {
  util::NoThrow("a data channel text", [&] {
    auto* self = static_cast<WebRtcPeer*>(data);
    // Label and text are copied here because the signal's arguments last only as long as its
    // handler. Messages of every watched channel arrive this way, told apart by label.
    std::string label = Label(channel), message = text ? text : "";
    self->onControl([self, label, message] {
      if (self->channelHandlers_.text) self->channelHandlers_.text(label, message);
    });
  });
}

void WebRtcPeer::OnChannelData(GObject* channel, GBytes* bytes, gpointer data) {
  util::NoThrow("a data channel message", [&] {
    auto* self = static_cast<WebRtcPeer*>(data);
    gsize length = 0;
    const auto* start = static_cast<const char*>(bytes ? g_bytes_get_data(bytes, &length) : nullptr);
    // Built from pointer and length, since binary data may hold zero bytes: "a", 0, "b" stays
    // three bytes long. An empty message becomes "".
    std::string label = Label(channel), message = start ? std::string(start, length) : "";
    self->onControl([self, label, message] {
      if (self->channelHandlers_.binary) self->channelHandlers_.binary(label, message);
    });
  });
}

// True means that the text was handed to webrtcbin, not that it arrived. Before our channel opens,
// and after stop(), nothing is sent or queued.
bool WebRtcPeer::sendText(const std::string& text) {
  if (!channelOpen_) return false;
  g_signal_emit_by_name(channel_, "send-string", text.c_str());
  return true;
}

bool WebRtcPeer::sendBinary(const std::string& bytes) {
  if (!channelOpen_) return false;
  // Copies the bytes, so the caller's string need not outlive the call.
  g_autoptr(GBytes) data = g_bytes_new(bytes.data(), bytes.size());
  g_signal_emit_by_name(channel_, "send-data", data);
  return true;
}

void WebRtcPeer::OnIceCandidate(GstElement*, guint mline, gchar* candidate, gpointer data) {
  util::NoThrow("a local candidate", [&] {
    auto* self = static_cast<WebRtcPeer*>(data);
    std::string text = candidate;
    self->onControl([self, text, mline] {
      self->log_.write("%s: local candidate %s", self->name_.c_str(), text.c_str());
      self->onCandidate_(text, mline);
    });
  });
}

void WebRtcPeer::OnGatheringState(GObject* webrtc, GParamSpec*, gpointer data) {
  util::NoThrow("the candidate gathering", [&] {
    GstWebRTCICEGatheringState state;
    g_object_get(webrtc, "ice-gathering-state", &state, nullptr);
    if (state != GST_WEBRTC_ICE_GATHERING_STATE_COMPLETE) return;
    auto* self = static_cast<WebRtcPeer*>(data);
    self->onControl([self] { self->onCandidate_("", 0); });
  });
}

// Asks webrtcbin for an offer or answer; the rest happens on the control thread when the reply
// comes. member names the reply's field that holds the description. done gets "" when there is
// none.
void WebRtcPeer::describe(const char* signal, const char* member, SdpHandler done) {
  g_autoptr(GstPromise) promise = Promise(loop_, liveness_, [this, member, done](const GstStructure* reply) {
    GstWebRTCSessionDescription* description = nullptr;
    if (reply) gst_structure_get(reply, member, GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &description, nullptr);
    if (!description) {
      log_.write("%s: no %s could be made", name_.c_str(), member);
      return done("");
    }
    // Set before the caller gets the text, because webrtcbin gathers candidates only once it has a
    // local description. The text therefore holds none of them: they follow through onCandidate_.
    g_signal_emit_by_name(webrtc_, "set-local-description", description, nullptr);
    g_autofree gchar* text = gst_sdp_message_as_text(description->sdp);
    gst_webrtc_session_description_free(description);
    done(text);
  });
  g_signal_emit_by_name(webrtc_, signal, nullptr, promise);
}

void WebRtcPeer::createOffer(SdpHandler done) { describe("create-offer", "offer", std::move(done)); }
void WebRtcPeer::createAnswer(SdpHandler done) { describe("create-answer", "answer", std::move(done)); }

// Any type but "offer" counts as an answer. An answer can be created only once the offer has been
// accepted, so createAnswer belongs in done.
void WebRtcPeer::setRemote(const char* type, const std::string& sdp, std::function<void(bool)> done) {
  GstSDPMessage* message = nullptr;
  gst_sdp_message_new_from_text(sdp.c_str(), &message);
  if (!message) {
    log_.write("%s: the remote description is not SDP", name_.c_str());
    // Posted rather than called, so that done runs from the loop here as it does after webrtcbin's
    // reply.
    return onControl([done] { done(false); });
  }
  GstWebRTCSDPType sdpType = std::string(type) == "offer" ? GST_WEBRTC_SDP_TYPE_OFFER : GST_WEBRTC_SDP_TYPE_ANSWER;
  // The description takes the message over: freeing the description below frees both.
  GstWebRTCSessionDescription* description = gst_webrtc_session_description_new(sdpType, message);
  // Success may come without any structure, so a null reply counts as accepted.
  g_autoptr(GstPromise) promise = Promise(loop_, liveness_, [done](const GstStructure* reply) {
    // webrtcbin replies with an "error" field when the description was refused.
    done(!reply || !gst_structure_has_field(reply, "error"));
  });
  g_signal_emit_by_name(webrtc_, "set-remote-description", description, promise);
  gst_webrtc_session_description_free(description);
}

// Without a webrtcbin, done is not called at all. Otherwise it must cope with null, and must copy
// what it keeps: the structure is freed after the task.
void WebRtcPeer::getStats(std::function<void(const GstStructure*)> done) {
  if (!webrtc_) return;
  g_autoptr(GstPromise) promise = Promise(loop_, liveness_, std::move(done));
  g_signal_emit_by_name(webrtc_, "get-stats", nullptr, promise);
}

// A candidate that comes before start() or after stop() is dropped, not kept for later.
void WebRtcPeer::addRemoteCandidate(unsigned mline, const std::string& candidate) {
  if (!webrtc_) return;
  log_.write("%s: remote candidate %s", name_.c_str(), candidate.c_str());
  g_signal_emit_by_name(webrtc_, "add-ice-candidate", mline, candidate.c_str());
}

}  // namespace quelvo::live
