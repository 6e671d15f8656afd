// One webrtcbin in a pipeline of its own, as both the publishing and the receiving side use it:
// ICE restricted to the configured address (no UPnP, no TCP, no STUN), local candidates handed out,
// remote ones taken in, offers and answers as SDP text. Every handler is called on the control thread,
// never after stop().
#pragma once

#include <gst/gst.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/engine_log.h"
#include "live/gst/watched_pipeline.h"
#include "live/loop/control_loop.h"
#include "live/loop/liveness.h"

namespace quelvo::live {

class WebRtcPeer {
 public:
  // An empty candidate: gathering is complete.
  using CandidateHandler = std::function<void(const std::string& candidate, unsigned mline)>;
  // An empty text: the description could not be made.
  using SdpHandler = std::function<void(const std::string& sdp)>;
  using ErrorHandler = std::function<void(const std::string& why)>;

  WebRtcPeer(ControlLoop& loop, sdk::EngineLog& log, std::string name);
  ~WebRtcPeer() { stop(); }
  WebRtcPeer(const WebRtcPeer&) = delete;
  WebRtcPeer& operator=(const WebRtcPeer&) = delete;

  // Messages on the data channels: texts, and binary messages.
  struct DataChannelHandlers {
    std::function<void()> open;
    std::function<void(const std::string& label, const std::string& text)> text;
    std::function<void(const std::string& label, const std::string& bytes)> binary;
  };

  // Takes over a pipeline holding a webrtcbin named "webrtc". iceAddress: the one local address to
  // gather on (empty: every address, as WebRTC normally does). prepare runs with the pipeline ready,
  // before it plays. Data channels the remote side opens are reported to channelHandlers.
  bool start(GstElement* pipeline, const std::string& iceAddress, DataChannelHandlers channelHandlers,
             const std::function<void()>& prepare, CandidateHandler onCandidate, ErrorHandler onError);
  void stop();
  GstElement* webrtc() const { return webrtc_; }
  GstElement* pipeline() const { return pipeline_.pipeline(); }

  void createOffer(SdpHandler done);
  void createAnswer(SdpHandler done);
  // Sets the remote description (offer or answer), then done(ok).
  void setRemote(const char* type, const std::string& sdp, std::function<void(bool ok)> done);
  void addRemoteCandidate(unsigned mline, const std::string& candidate);
  // The connection's statistics (webrtcbin's structure of structures), then done(stats), on the control
  // thread; done(nullptr) when none came.
  void getStats(std::function<void(const GstStructure* stats)> done);

  // Opens the data channel this side sends on.
  void openDataChannel(const char* label);
  bool dataChannelOpen() const { return channelOpen_; }
  // False when the channel is not open.
  bool sendText(const std::string& text);
  bool sendBinary(const std::string& bytes);

  // Runs task on the control thread unless the peer has been stopped by then.
  void onControl(std::function<void()> task);

 private:
  void describe(const char* signal, const char* member, SdpHandler done);
  void watchChannel(GObject* channel);
  static void OnDataChannel(GstElement*, GObject* channel, gpointer self);
  static void OnChannelOpen(GObject* channel, gpointer self);
  static void OnChannelText(GObject* channel, gchar* text, gpointer self);
  static void OnChannelData(GObject* channel, GBytes* data, gpointer self);
  static void OnIceCandidate(GstElement*, guint mline, gchar* candidate, gpointer self);
  static void OnGatheringState(GObject* webrtc, GParamSpec*, gpointer self);

  ControlLoop& loop_;
  sdk::EngineLog& log_;
  std::string name_;
  WatchedPipeline pipeline_;
  GstElement* webrtc_ = nullptr;
  CandidateHandler onCandidate_;
  DataChannelHandlers channelHandlers_;
  GObject* channel_ = nullptr;  // the one this side sends on
  // Channels the server opens are watched from a streaming thread, so that no message is missed.
  std::mutex channelsMutex_;
  std::vector<GObject*> watchedChannels_;
  bool watching_ = false;  // between start and stop
  bool channelOpen_ = false;
  Liveness liveness_;  // tasks posted by streaming threads carry a witness of it
};

}  // namespace quelvo::live
