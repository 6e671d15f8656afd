// Spike: one subscription for every remote user. Janus 1.1's VideoRoom lets one subscriber handle
// add feeds ("subscribe") and drop them ("unsubscribe"); each change comes as a new offer that the
// receiving webrtcbin must take as a renegotiation (new media lines, or lines closed with port 0).
// Four engines publish; the spike subscribes to the first, then, round after round, adds the next and
// drops the oldest, and checks after each round that every subscribed feed's video flows and that a
// dropped one stops. Prints how many rounds worked. Runs inside a private network namespace:
//   server/netns build/bench/multistream_spike [rounds]
#include <gst/gst.h>
#define GST_USE_UNSTABLE_API
#include <gst/webrtc/webrtc.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/engine_log.h"
#include "live/call/channel_room.h"
#include "live/live_engine.h"
#include "live/loop/control_loop.h"
#include "live/signalling/janus_session.h"
#include "live/signalling/json_message.h"
#include "live/webrtc/webrtc_peer.h"
#include "local_server.h"

namespace {

using namespace quelvo;
using live::JsonPtr;

// Video buffers that reached each receiving pad's sink, by the pad's transceiver mid.
struct Flow {
  std::atomic<bool> offerPending{false};  // a change is asked for and its offer not yet applied
  // Guards buffers, which the pad probes write on GStreamer's streaming threads while the main
  // thread reads counts.
  std::mutex mutex;
  std::map<std::string, long> buffers;
  // Takes the lock even to read, because operator[] inserts a zero for a mid that has had no
  // buffer yet. An unknown or empty mid therefore reads as 0 and is no error.
  long count(const std::string& mid) {
    std::lock_guard lock(mutex);
    return buffers[mid];
  }
};

// What one pad's probe needs. Each probe owns its own copy on the heap; flow is borrowed and has
// to outlive the pipeline.
struct PadContext {
  Flow* flow;
  std::string mid;
};

// Called by webrtcbin when a negotiated stream gets its pad, on a GStreamer thread and not on the
// main one.
void OnPadAdded(GstElement* webrtc, GstPad* pad, gpointer data) {
  // Source pads carry received media out of webrtcbin; its sink pads are for sending and need no
  // counter.
  if (GST_PAD_DIRECTION(pad) != GST_PAD_SRC) return;
  // Each received stream ends in a sink that counts its buffers.
  auto* flow = static_cast<Flow*>(data);
  GstWebRTCRTPTransceiver* transceiver = nullptr;
  // The transceiver comes with a reference and the mid as a new string, so both are released
  // below. A pad without either is counted under "?", which keeps it apart from the mids of the
  // offers.
  g_object_get(pad, "transceiver", &transceiver, nullptr);
  gchar* mid = nullptr;
  if (transceiver) g_object_get(transceiver, "mid", &mid, nullptr);
  std::string name = mid ? mid : "?";
  g_free(mid);
  if (transceiver) gst_object_unref(transceiver);
  GstElement* sink = gst_element_factory_make("fakesink", nullptr);
  // Without sync, buffers are counted as they arrive and do not wait for the clock. Without async,
  // a sink added to a running pipeline does not hold up its state while waiting for a first
  // buffer.
  g_object_set(sink, "sync", FALSE, "async", FALSE, nullptr);
  GstElement* pipeline = GST_ELEMENT(gst_element_get_parent(webrtc));
  gst_bin_add(GST_BIN(pipeline), sink);
  // A new element starts in the NULL state and would refuse data, so it takes the pipeline's state
  // before the pad is linked to it.
  gst_element_sync_state_with_parent(sink);
  GstPad* input = gst_element_get_static_pad(sink, "sink");
  gst_pad_link(pad, input);
  gst_pad_add_probe(
      input, GST_PAD_PROBE_TYPE_BUFFER,
      [](GstPad*, GstPadProbeInfo*, gpointer context) -> GstPadProbeReturn {
        auto* pc = static_cast<PadContext*>(context);
        std::lock_guard lock(pc->flow->mutex);
        ++pc->flow->buffers[pc->mid];
        return GST_PAD_PROBE_OK;
      },
      new PadContext{flow, name}, [](gpointer context) { delete static_cast<PadContext*>(context); });
  gst_object_unref(input);
  gst_object_unref(pipeline);
  std::printf("  new pad for mid %s%s\n", name.c_str(), flow->offerPending ? " (before the offer was applied)" : "");
}

// The mid of each subscribed feed's video, from the event that carries the offer.
std::map<std::string, std::string> VideoMidsByFeed(JsonObject* data) {
  // Keyed by feed id, so a feed with several active video streams keeps the last one's mid. A
  // stream without an "active" member counts as active; inactive ones are left out, and a missing
  // list gives an empty map.
  std::map<std::string, std::string> mids;
  JsonArray* streams = live::JsonList(data, "streams");
  for (guint i = 0; streams && i < json_array_get_length(streams); ++i) {
    JsonObject* stream = json_array_get_object_element(streams, i);
    if (live::JsonString(stream, "type") == "video" &&
        json_object_get_boolean_member_with_default(stream, "active", TRUE))
      mids[live::JsonString(stream, "feed_id")] = live::JsonString(stream, "mid");
  }
  return mids;
}

}  // namespace

int main(int argc, char** argv) {
  if (!bench::PrepareCallBenchmark()) {
    std::fprintf(stderr, "multistream_spike: run it inside a private network namespace: server/netns %s\n", argv[0]);
    return 2;
  }
  int rounds = argc > 1 ? std::atoi(argv[1]) : 10;
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // long runs are watched as they go
  bench::LocalServer server;
  if (!server.start()) return 1;
  setenv("QUELVO_SERVER", server.url().c_str(), 1);
  gst_init(nullptr, nullptr);

  struct Quiet : rtc::IRtcEngineEventHandler {
  } quiet;
  std::vector<rtc::IRtcEngine*> publishers;
  // Each name serves twice: as a number it is the publisher's uid, and as text it is the feed the
  // subscription requests ask for.
  const std::vector<std::string> feeds = {"11", "12", "13", "14"};
  for (const std::string& feed : feeds) {
    auto* engine = new live::LiveEngine();
    engine->initialize({&quiet, "bench-app"});
    engine->setVideoProfile(rtc::VIDEO_PROFILE_240P, false);
    engine->startPreview();
    engine->joinChannel(nullptr, "multi", nullptr, static_cast<rtc::uid_t>(std::stoul(feed)));
    publishers.push_back(engine);
  }
  std::this_thread::sleep_for(std::chrono::seconds(5));  // all published

  sdk::EngineLog log;
  log.open("multistream_spike.log");
  // Declared before the session and the peer that are given it, so that it is destroyed after
  // them.
  live::ControlLoop loop;
  live::JanusSession session(loop, log);
  live::WebRtcPeer peer(loop, log, "multistream");
  live::ChannelRoom room = live::RoomForChannel("bench-app", "multi");
  Flow flow;
  std::atomic<live::JanusSession::Handle> handle{0};
  // Cannot be null here: PrepareCallBenchmark has already turned away a run without this variable.
  std::string iceAddress = std::getenv("QUELVO_ICE_ADDRESS");

  // Runs on the control thread and waits for what it promises.
  auto onLoop = [&](auto task) {
    std::promise<bool> done;
    auto result = done.get_future();
    loop.post([&] { task(done); });
    return result.wait_for(std::chrono::seconds(20)) == std::future_status::ready && result.get();
  };
  // Answers an offer on the one connection, then starts (or updates) the subscription with it.
  auto answerOffer = [&](JsonObject* jsep, std::promise<bool>& done) {
    // Copied into a string first, so the later steps do not depend on the JSON message.
    std::string offer = live::JsonString(jsep, "sdp");
    peer.setRemote("offer", offer, [&](bool ok) {
      // Cleared whether or not the offer was accepted; until then OnPadAdded marks new pads as
      // coming before the offer was applied.
      flow.offerPending = false;
      if (!ok) return done.set_value(false);
      peer.createAnswer([&](const std::string& answer) {
        if (answer.empty()) return done.set_value(false);
        JsonPtr start = live::NewJson();
        json_object_set_string_member(start.get(), "request", "start");
        JsonPtr sdp = live::NewJson();
        json_object_set_string_member(sdp.get(), "type", "answer");
        json_object_set_string_member(sdp.get(), "sdp", answer.c_str());
        session.message(handle, std::move(start), std::move(sdp), true,
                        [&](JsonObject* reply) { done.set_value(reply != nullptr); });
      });
    });
  };
  // Written on the control thread by change and read by main after onLoop has returned; the future
  // between them orders the two.
  std::map<std::string, std::string> mids;
  // A request that changes the subscription; its event carries the new offer.
  auto change = [&](const char* request, const std::string& feed) {
    return onLoop([&](std::promise<bool>& done) {
      flow.offerPending = true;
      JsonPtr body = live::NewJson();
      json_object_set_string_member(body.get(), "request", request);
      // The array takes over the entry and the body takes over the array, so freeing the body
      // frees all three.
      JsonArray* streams = json_array_new();
      JsonObject* entry = json_object_new();
      json_object_set_string_member(entry, "feed", feed.c_str());
      json_array_add_object_element(streams, entry);
      json_object_set_array_member(body.get(), "streams", streams);
      // Joining names the room, its pin and the role. Later requests go over the same handle,
      // which already has its subscription, and carry the streams alone.
      if (std::string(request) == "join") {
        json_object_set_string_member(body.get(), "ptype", "subscriber");
        json_object_set_string_member(body.get(), "room", room.room.c_str());
        json_object_set_string_member(body.get(), "pin", room.pin.c_str());
      }
      session.message(handle, std::move(body), nullptr, true, [&](JsonObject* answer) {
        JsonObject* data = live::JsonChild(live::JsonChild(answer, "plugindata"), "data");
        JsonObject* jsep = live::JsonChild(answer, "jsep");
        // Success needs both the plugin's data, for the mids, and an offer. An error reply or no
        // answer at all ends the change here as failed.
        if (!data || !jsep) {
          std::printf("  %s %s: no offer (%s)\n", request, feed.c_str(), answer ? live::JsonText(answer).c_str() : "");
          return done.set_value(false);
        }
        // Replaces the whole map, so a feed that the new offer no longer lists as active loses its
        // entry.
        mids = VideoMidsByFeed(data);
        answerOffer(jsep, done);
      });
    });
  };

  bool ready = onLoop([&](std::promise<bool>& done) {
    session.open(
        {server.url(), false, "", ""},
        [&](bool ok, const std::string&) {
          if (!ok) return done.set_value(false);
          session.attach([&](live::JanusSession::Handle attached) {
            handle = attached;
            // Set before the first join, so that the server's candidates find a listener as soon
            // as they come. The "completed" mark that ends them holds no candidate and is not
            // passed on.
            session.onHandleEvents(attached, [&](JsonObject* message) {
              if (live::JsonString(message, "janus") != "trickle") return;
              JsonObject* candidate = live::JsonChild(message, "candidate");
              if (candidate && !live::JsonBool(candidate, "completed", false))
                peer.addRemoteCandidate(static_cast<unsigned>(live::JsonInt(candidate, "sdpMLineIndex")),
                                        live::JsonString(candidate, "candidate"));
            });
            GstElement* pipeline = gst_pipeline_new("multistream");
            GstElement* webrtc = gst_element_factory_make("webrtcbin", "webrtc");
            // All media lines share one transport, so a feed added later needs no ICE or DTLS
            // connection of its own.
            gst_util_set_object_arg(G_OBJECT(webrtc), "bundle-policy", "max-bundle");
            gst_bin_add(GST_BIN(pipeline), webrtc);
            // Connected before the peer starts, so that the first pad is not missed.
            g_signal_connect(webrtc, "pad-added", G_CALLBACK(OnPadAdded), &flow);
            bool started = peer.start(
                pipeline, iceAddress, {}, nullptr,
                [&](const std::string& candidate, unsigned mline) {
                  if (candidate.empty())
                    session.trickleCompleted(handle);
                  else
                    session.trickle(handle, candidate, mline);
                },
                [](const std::string& why) { std::printf("  peer: %s\n", why.c_str()); });
            done.set_value(started && attached != 0);
          });
        },
        [] { std::printf("  signalling lost\n"); });
  });
  if (!ready || !change("join", feeds[0])) {
    std::printf("the first subscription failed\n");
    return 1;
  }

  // Whether every subscribed feed's video moves now.
  auto flowing = [&](const std::vector<std::string>& subscribed) {
    std::map<std::string, long> before;
    for (const auto& feed : subscribed) before[feed] = flow.count(mids[feed]);
    for (int i = 0; i < 100; ++i) {
      bool all = true;
      for (const auto& feed : subscribed) all = all && flow.count(mids[feed]) > before[feed] + 5;
      if (all) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  };
  std::vector<std::string> subscribed = {feeds[0]};
  int worked = flowing(subscribed) ? 0 : -1;
  if (worked < 0) {
    std::printf("the first feed's video never came\n");
    return 1;
  }
  for (int round = 0; round < rounds; ++round) {
    // The feeds go round: with four, round 0 adds 12 and drops 11, and round 3 adds 11 again and
    // drops 14. So from the fourth round on, feeds that were dropped earlier come back.
    std::string added = feeds[(round + 1) % feeds.size()], dropped = subscribed.front();
    bool ok = change("subscribe", added);
    subscribed.push_back(added);
    // Checks the old feed as well as the new one, since the renegotiation must not interrupt what
    // already flows. After a failure the remaining requests of the round are skipped, but the list
    // still moves on.
    ok = ok && flowing(subscribed);
    // Kept before the unsubscribe, whose new offer replaces mids and may leave this feed out.
    std::string droppedMid = mids[dropped];
    ok = ok && change("unsubscribe", dropped);
    subscribed.erase(subscribed.begin());
    ok = ok && flowing(subscribed);
    long after = flow.count(droppedMid);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    // Up to two late buffers within the second are allowed for, as some may still be on their way
    // when the count is taken.
    bool stopped = flow.count(droppedMid) <= after + 2;
    std::printf("round %d: added %s, dropped %s: %s%s\n", round + 1, added.c_str(), dropped.c_str(),
                ok ? "flows" : "FAILED", stopped ? "" : " (the dropped feed still flows)");
    if (!ok) {
      for (const auto& [feed, mid] : mids)
        std::printf("    feed %s video mid %s: %ld buffers\n", feed.c_str(), mid.c_str(), flow.count(mid));
      GstWebRTCPeerConnectionState connection;
      GstWebRTCICEConnectionState ice;
      g_object_get(peer.webrtc(), "connection-state", &connection, "ice-connection-state", &ice, nullptr);
      std::printf("    connection state %d, ICE state %d\n", connection, ice);
    }
    if (ok && stopped) ++worked;
  }
  std::printf("multistream: %d of %d rounds worked\n", worked, rounds);
  // The peer is stopped on the control thread, like its other calls from here; the second that
  // follows gives the posted task time to run before the locals it refers to go away.
  loop.post([&] { peer.stop(); });
  std::this_thread::sleep_for(std::chrono::seconds(1));
  for (auto* engine : publishers) engine->release();
  return worked == rounds ? 0 : 1;
}
