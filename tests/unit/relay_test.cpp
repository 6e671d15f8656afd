/*
 * Checks how engine callbacks become window messages: a callback fired on a foreign thread posts a
 * message whose WPARAM leads to a copied record, which the receiving window reads when the test
 * thread pumps events. A table drives one callback per case through that path and compares the
 * record as text. The remaining tests cover callbacks that post nothing, targets that are unset,
 * dead, changed or destroyed with messages waiting, and several threads posting while the target
 * moves. Each test pumps only after its engine threads are joined, apart from the concurrency
 * test, which also processes events while they run.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/event_relay.h"
#include "support/pump.h"
#include "support/recording_window.h"

namespace {

using quelvo::rtc::IRtcEngineEventHandler;
using testing_support::RecordingWindow;

// Calls the handler on a thread of its own, as an engine does.
void fireOnEngineThread(CQVEngineEventHandler& handler, const std::function<void(IRtcEngineEventHandler&)>& callback) {
  // Joining at once keeps the captured references valid, and it means that whatever the callback
  // posts is already queued when this returns. A test can then pump once and also trust an empty
  // result.
  std::thread([&] { callback(handler); }).join();
}

// One row of the table: the callback to fire, the message it must post and the record's expected
// text. An empty read marks an event without data, for which WPARAM must be 0 and expected is not
// looked at.
struct RelayCase {
  // Becomes the suffix of the test's name, so GoogleTest needs it unique and made of letters and
  // digits.
  const char* name;
  std::function<void(IRtcEngineEventHandler&)> fire;
  // The table writes these as plain numbers, so a message whose number changes fails its case even
  // if its constant's name stays the same.
  platform::UINT message;
  // Describes the record as the window reads it.
  std::function<std::string(platform::WPARAM)> read;
  std::string expected;
};

// A null text gives none without quotes, while an empty one would give a pair of quotes, so the
// two cannot be confused in an expected string.
std::string text(const QVText& t) { return t ? "\"" + std::string(t.get()) + "\"" : "none"; }
template <typename... T>
std::string join(T... values) {
  // The comma goes in front of a value only once something has been written: join(26, 120) gives
  // 26 and then ,120, while a single value gets no comma. Numbers keep their signedness, so an
  // unsigned 4294967295 prints as such and not as -1.
  std::string out;
  ((out += (out.empty() ? "" : ",") + std::to_string(values)), ...);
  return out;
}

class RelayTest : public testing::TestWithParam<RelayCase> {};

// The callback has returned and its thread has ended before the window reads anything, so a record
// that still pointed at the caller's arguments would be reading dead memory.
TEST_P(RelayTest, PostsOneMessageWithACopyOfTheData) {
  const RelayCase& c = GetParam();
  CQVEngineEventHandler handler;
  RecordingWindow window;
  std::string seen;
  // Starts at 1 so that the 0 expected for events without data has to come from a delivered
  // message.
  platform::WPARAM wParamSeen = 1;
  // The record is read while its message is being handled, and only the resulting string is kept
  // for the checks after the pump.
  window.inspect = [&](platform::UINT, platform::WPARAM wParam, platform::LPARAM lParam) {
    EXPECT_EQ(lParam, 0);
    wParamSeen = wParam;
    if (c.read) seen = c.read(wParam);
  };
  handler.SetMsgReceiver(window.GetSafeHwnd());
  fireOnEngineThread(handler, c.fire);
  testing_support::pumpEvents();
  // Compares the whole list, so a missing, second or different message fails. The assertion ends
  // the test here because without that one message the values below would mean nothing.
  ASSERT_EQ(window.messages, std::vector<platform::UINT>{c.message});
  // A RelayCase built with nullptr for read holds an empty std::function, which tests as false.
  if (c.read)
    EXPECT_EQ(seen, c.expected);
  else
    EXPECT_EQ(wParamSeen, 0u) << "events without data carry no record";
}

// Texts and buffers handed to the callbacks live only during the call: the relay must copy them.
std::string transient(const char* value) { return value; }

// To cover another callback, add a row that gives each argument a different value where it can:
// the expected text follows the order in which read lists the fields, so two swapped fields show
// up as swapped numbers.
INSTANTIATE_TEST_SUITE_P(
    Callbacks, RelayTest,
    testing::Values(
        RelayCase{"JoinChannelSuccess", [](auto& h) { h.onJoinChannelSuccess(transient("room").c_str(), 26, 120); },
                  0x601,
                  [](auto w) {
                    auto& r = EventRecord<QVEVT_JOIN_CHANNEL_SUCCESS>(w);
                    return text(r.channel) + join(r.uid, r.elapsed);
                  },
                  "\"room\"26,120"},
        RelayCase{"RejoinChannelSuccess", [](auto& h) { h.onRejoinChannelSuccess("room", 4294967295u, 7); }, 0x602,
                  [](auto w) {
                    // The largest 32-bit uid must stay unsigned all the way; a signed field would
                    // print -1 here.
                    auto& r = EventRecord<QVEVT_REJOIN_CHANNEL_SUCCESS>(w);
                    return text(r.channel) + join(r.uid, r.elapsed);
                  },
                  "\"room\"4294967295,7"},
        RelayCase{"Error", [](auto& h) { h.onError(101, transient("bad id").c_str()); }, 0x603,
                  [](auto w) {
                    auto& r = EventRecord<QVEVT_ERROR>(w);
                    return join(r.err) + text(r.msg);
                  },
                  "101\"bad id\""},
        RelayCase{"ErrorWithoutText", [](auto& h) { h.onError(3, nullptr); }, 0x603,
                  [](auto w) {
                    // A null message must stay null in the record: the expected text is 3none, not
                    // 3 followed by empty quotes.
                    auto& r = EventRecord<QVEVT_ERROR>(w);
                    return join(r.err) + text(r.msg);
                  },
                  "3none"},
        RelayCase{"AudioQuality", [](auto& h) { h.onAudioQuality(5, 2, 65535, 9); }, 0x604,
                  [](auto w) {
                    auto& r = EventRecord<QVEVT_AUDIO_QUALITY>(w);
                    return join(r.uid, r.quality, r.delay, r.lost);
                  },
                  "5,2,65535,9"},
        RelayCase{"AudioVolumeIndication",
                  [](auto& h) {
                    // This array lives only until the lambda returns, so the record needs its own
                    // copy of both entries, not just the pointer.
                    quelvo::rtc::AudioVolumeInfo speakers[2] = {{0, 200}, {9, 17}};
                    h.onAudioVolumeIndication(speakers, 2, 210);
                  },
                  0x608,
                  [](auto w) {
                    auto& r = EventRecord<QVEVT_AUDIO_VOLUME_INDICATION>(w);
                    return join(r.speakerNumber, r.totalVolume, r.speakers[0].uid, r.speakers[0].volume,
                                r.speakers[1].uid, r.speakers[1].volume);
                  },
                  "2,210,0,200,9,17"},
        RelayCase{"AudioVolumeIndicationWithoutSpeakers", [](auto& h) { h.onAudioVolumeIndication(nullptr, 0, 33); },
                  0x608,
                  [](auto w) {
                    auto& r = EventRecord<QVEVT_AUDIO_VOLUME_INDICATION>(w);
                    // With no speakers the pointer itself is tested and never indexed; the record
                    // must hold null, and the total volume of 33 must still arrive.
                    return join(r.speakerNumber, r.totalVolume) + (r.speakers ? "array" : "empty");
                  },
                  "0,33empty"},
        RelayCase{"LeaveChannel",
                  [](auto& h) {
                    // The braces zero the fields that are not set below. The struct is a local
                    // passed to the callback, so it is gone by the time the window reads the
                    // record.
                    quelvo::rtc::RtcStats stats{};
                    stats.duration = 61;
                    stats.users = 3;
                    h.onLeaveChannel(stats);
                  },
                  0x609,
                  [](auto w) {
                    auto& r = EventRecord<QVEVT_LEAVE_CHANNEL>(w);
                    return join(r.stats.duration, r.stats.users);
                  },
                  "61,3"},
        RelayCase{"AudioDeviceStateChanged", [](auto& h) { h.onAudioDeviceStateChanged("mic-2", 1, 8); }, 0x60C,
                  [](auto w) {
                    auto& r = EventRecord<QVEVT_AUDIO_DEVICE_STATE_CHANGED>(w);
                    return text(r.deviceId) + join(r.deviceType, r.deviceState);
                  },
                  "\"mic-2\"1,8"},
        RelayCase{"VideoDeviceStateChanged", [](auto& h) { h.onVideoDeviceStateChanged("cam", 3, 1); }, 0x61B,
                  [](auto w) {
                    auto& r = EventRecord<QVEVT_VIDEO_DEVICE_STATE_CHANGED>(w);
                    return text(r.deviceId) + join(r.deviceType, r.deviceState);
                  },
                  "\"cam\"3,1"},
        RelayCase{"LastmileQuality", [](auto& h) { h.onLastmileQuality(4); }, 0x60D,
                  [](auto w) { return join(EventRecord<QVEVT_LASTMILE_QUALITY>(w).quality); }, "4"},
        RelayCase{"FirstLocalVideoFrame", [](auto& h) { h.onFirstLocalVideoFrame(640, 480, 90); }, 0x60E,
                  [](auto w) {
                    auto& r = EventRecord<QVEVT_FIRST_LOCAL_VIDEO_FRAME>(w);
                    return join(r.width, r.height, r.elapsed);
                  },
                  "640,480,90"},
        RelayCase{"FirstRemoteVideoDecoded", [](auto& h) { h.onFirstRemoteVideoDecoded(1001, 320, 240, 500); }, 0x60F,
                  [](auto w) {
                    auto& r = EventRecord<QVEVT_FIRST_REMOTE_VIDEO_DECODED>(w);
                    return join(r.uid, r.width, r.height, r.elapsed);
                  },
                  "1001,320,240,500"},
        RelayCase{"FirstRemoteVideoFrame", [](auto& h) { h.onFirstRemoteVideoFrame(1002, 640, 360, 510); }, 0x610,
                  [](auto w) {
                    auto& r = EventRecord<QVEVT_FIRST_REMOTE_VIDEO_FRAME>(w);
                    return join(r.uid, r.width, r.height, r.elapsed);
                  },
                  "1002,640,360,510"},
        RelayCase{"UserJoined", [](auto& h) { h.onUserJoined(77, 3); }, 0x611,
                  [](auto w) {
                    auto& r = EventRecord<QVEVT_USER_JOINED>(w);
                    return join(r.uid, r.elapsed);
                  },
                  "77,3"},
        RelayCase{"UserOffline", [](auto& h) { h.onUserOffline(77, 1); }, 0x612,
                  [](auto w) {
                    auto& r = EventRecord<QVEVT_USER_OFFLINE>(w);
                    return join(r.uid, r.reason);
                  },
                  "77,1"},
        RelayCase{"UserMuteAudio", [](auto& h) { h.onUserMuteAudio(8, true); }, 0x613,
                  [](auto w) {
                    auto& r = EventRecord<QVEVT_USER_MUTE_AUDIO>(w);
                    return join(r.uid, static_cast<int>(r.muted));
                  },
                  "8,1"},
        RelayCase{"UserMuteVideo", [](auto& h) { h.onUserMuteVideo(8, false); }, 0x614,
                  [](auto w) {
                    auto& r = EventRecord<QVEVT_USER_MUTE_VIDEO>(w);
                    return join(r.uid, static_cast<int>(r.muted));
                  },
                  "8,0"},
        RelayCase{"ApiCallExecuted", [](auto& h) { h.onApiCallExecuted("joinChannel", -2); }, 0x620,
                  [](auto w) {
                    // Here api is read as terminated text. The next two rows test its limits: a
                    // name of 300 characters arrives as 127, and a null name arrives as an empty
                    // string, not as null.
                    auto& r = EventRecord<QVEVT_API_CALL_EXECUTED>(w);
                    return std::string(r.api) + join(r.error);
                  },
                  "joinChannel-2"},
        RelayCase{"ApiCallExecutedLongNameIsCut",
                  [](auto& h) { h.onApiCallExecuted(std::string(300, 'n').c_str(), 0); }, 0x620,
                  [](auto w) { return join(std::strlen(EventRecord<QVEVT_API_CALL_EXECUTED>(w).api)); }, "127"},
        RelayCase{"ApiCallExecutedWithoutName", [](auto& h) { h.onApiCallExecuted(nullptr, 1); }, 0x620,
                  [](auto w) { return join(std::strlen(EventRecord<QVEVT_API_CALL_EXECUTED>(w).api)); }, "0"},
        RelayCase{"LocalVideoStats",
                  [](auto& h) {
                    // The braces fill the struct in the order of its fields, so 450 must come back
                    // as the bit rate and 15 as the frame rate.
                    h.onLocalVideoStats({450, 15});
                  },
                  0x616,
                  [](auto w) {
                    auto& r = EventRecord<QVEVT_LOCAL_VIDEO_STATS>(w);
                    return join(r.sentBitrate, r.sentFrameRate);
                  },
                  "450,15"},
        RelayCase{"RemoteVideoStats",
                  [](auto& h) {
                    // Six different values in field order: uid, delay, width, height, bit rate and
                    // frame rate. Reordering the struct's fields would change the text.
                    h.onRemoteVideoStats({12, 40, 640, 480, 800, 30});
                  },
                  0x617,
                  [](auto w) {
                    auto& r = EventRecord<QVEVT_REMOTE_VIDEO_STATS>(w);
                    return join(r.uid, r.delay, r.width, r.height, r.receivedBitrate, r.receivedFrameRate);
                  },
                  "12,40,640,480,800,30"},
        RelayCase{"RefreshRecordingServiceStatus", [](auto& h) { h.onRefreshRecordingServiceStatus(2); }, 0x61F,
                  [](auto w) { return join(EventRecord<QVEVT_REFRESH_RECORDING_SERVICE_STATUS>(w).status); }, "2"},
        RelayCase{"StreamMessage", [](auto& h) { h.onStreamMessage(3, 1, transient("hello world").c_str(), 5); }, 0x621,
                  [](auto w) {
                    auto& r = EventRecord<QVEVT_STREAM_MESSAGE>(w);
                    // The data is read by its length and not up to a terminator: the callback got
                    // hello world with a length of 5, so only hello may be in the record.
                    return join(r.uid, r.streamId, r.length) + std::string(r.data.get(), r.length);
                  },
                  "3,1,5hello"},
        RelayCase{"StreamMessageError", [](auto& h) { h.onStreamMessageError(4294967295u, 1, 9, 2, 0); }, 0x622,
                  [](auto w) {
                    auto& r = EventRecord<QVEVT_STREAM_MESSAGE_ERROR>(w);
                    return join(r.uid, r.streamId, r.code, r.missed, r.cached);
                  },
                  "4294967295,1,9,2,0"},
        RelayCase{"StreamMessageSettled", [](auto& h) { h.onStreamMessageSettled(1); }, 0x623,
                  [](auto w) { return join(EventRecord<QVEVT_STREAM_MESSAGE_SETTLED>(w).streamId); }, "1"},
        RelayCase{"CameraReady", [](auto& h) { h.onCameraReady(); }, 0x618, nullptr, ""},
        RelayCase{"VideoStopped", [](auto& h) { h.onVideoStopped(); }, 0x61C, nullptr, ""},
        RelayCase{"ConnectionLost", [](auto& h) { h.onConnectionLost(); }, 0x619, nullptr, ""}),
    [](const testing::TestParamInfo<RelayCase>& info) { return std::string(info.param.name); });

// These callbacks must stay silent even with a live target set; without one, the empty list would
// prove nothing.
TEST(RelayQuietTest, UnusedCallbacksPostNothing) {
  CQVEngineEventHandler handler;
  RecordingWindow window;
  handler.SetMsgReceiver(window.GetSafeHwnd());
  fireOnEngineThread(handler, [](IRtcEngineEventHandler& h) {
    h.onWarning(1, "w");
    h.onRtcStats({});
    h.onConnectionInterrupted();
    h.onNetworkQuality(1, 2, 3);
    h.onUserEnableVideo(1, true);
    h.onPlaybackTestFinished();
  });
  testing_support::pumpEvents();
  EXPECT_TRUE(window.messages.empty());
}

TEST(RelayTargetTest, NothingIsPostedBeforeATargetIsSetOrToADeadOne) {
  CQVEngineEventHandler handler;
  // No receiver has been set yet, so there is no window to inspect; the relay has to get rid of
  // the record itself.
  fireOnEngineThread(handler, [](IRtcEngineEventHandler& h) { h.onStreamMessage(1, 1, "data", 4); });
  platform::HWND dead;
  {
    RecordingWindow window;
    // Only the handle's value outlives the block. The window behind it is destroyed at the closing
    // brace, before the handle becomes the target.
    dead = window.GetSafeHwnd();
  }
  handler.SetMsgReceiver(dead);
  fireOnEngineThread(handler, [](IRtcEngineEventHandler& h) {
    h.onError(1, "lost");
    h.onCameraReady();
  });
  testing_support::pumpEvents();
  // The records were freed on the engine thread; the sanitizer build checks that nothing leaked.
  EXPECT_EQ(handler.GetMsgReceiver(), dead);
}

// The target is chosen when a record is posted, not when it is delivered. Both records are still
// queued when the pump starts, yet each window gets exactly one.
TEST(RelayTargetTest, ARecordPostedBeforeTheTargetChangedReachesTheOldTarget) {
  CQVEngineEventHandler handler;
  RecordingWindow callWindow, deviceDialog;
  handler.SetMsgReceiver(callWindow.GetSafeHwnd());
  fireOnEngineThread(handler, [](IRtcEngineEventHandler& h) { h.onUserOffline(4, 0); });
  handler.SetMsgReceiver(deviceDialog.GetSafeHwnd());
  fireOnEngineThread(handler, [](IRtcEngineEventHandler& h) { h.onUserOffline(5, 0); });
  testing_support::pumpEvents();
  EXPECT_EQ(callWindow.messages, std::vector<platform::UINT>{QVMSG_USER_OFFLINE});
  EXPECT_EQ(deviceDialog.messages, std::vector<platform::UINT>{QVMSG_USER_OFFLINE});
}

TEST(RelayTargetTest, AWindowDestroyedWithMessagesQueuedNeverSeesThem) {
  CQVEngineEventHandler handler;
  // Held by pointer so that the window can be destroyed while the object stays: its message list
  // must still be readable after DestroyWindow.
  auto window = std::make_unique<RecordingWindow>();
  handler.SetMsgReceiver(window->GetSafeHwnd());
  fireOnEngineThread(handler, [](IRtcEngineEventHandler& h) {
    for (int i = 0; i < 10; ++i) h.onStreamMessage(1, 1, "queued", 6);
  });
  window->DestroyWindow();  // the queued records are freed here
  testing_support::pumpEvents();
  // None of the ten queued records may arrive, although the object that would have noted them
  // still exists.
  EXPECT_TRUE(window->messages.empty());
  window.reset();
}

// Several engine threads relay while the UI thread moves the target between windows and destroys one.
// Every record must be delivered at most once and freed exactly once (the sanitizer build checks frees).
TEST(RelayConcurrencyTest, RecordsSurviveTargetChangesFromManyThreads) {
  CQVEngineEventHandler handler;
  RecordingWindow first;
  auto second = std::make_unique<RecordingWindow>();
  std::atomic<int> delivered{0};
  // Shared by both windows, so delivered is the total over the two. Comparing the text catches a
  // record that was freed or overwritten before its delivery.
  auto count = [&](platform::UINT, platform::WPARAM wParam, platform::LPARAM) {
    const auto& r = EventRecord<QVEVT_STREAM_MESSAGE>(wParam);
    EXPECT_EQ(std::string(r.data.get(), r.length), "payload");
    ++delivered;
  };
  first.inspect = count;
  second->inspect = count;
  handler.SetMsgReceiver(first.GetSafeHwnd());

  constexpr int kThreads = 4, kEach = 2000;
  // Each thread lowers this after its last post, so the loop below keeps moving the target for as
  // long as anyone may still be posting.
  std::atomic<int> running{kThreads};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < kEach; ++i) handler.onStreamMessage(1, 1, "payload", 7);
      --running;
    });
  int switches = 0;
  while (running > 0) {
    if (second) {
      // Odd counts aim at the second window and even ones at the first, so posts race with a
      // change of target on every turn.
      handler.SetMsgReceiver(++switches % 2 ? second->GetSafeHwnd() : first.GetSafeHwnd());
      if (switches == 50) second.reset();  // destroyed with messages queued and still the target
    } else {
      // With the second window gone, every third count leaves no target at all: 51 sets 0, while
      // 52 and 53 set the first window.
      handler.SetMsgReceiver(++switches % 3 ? first.GetSafeHwnd() : 0);
    }
    // Delivers between switches, so posting, changing the target and handling messages overlap
    // instead of running one after another.
    QCoreApplication::processEvents();
  }
  // The counter reaches zero slightly before the threads end, so they are still joined; the pump
  // that follows then finds every record that was posted.
  for (auto& thread : threads) thread.join();
  testing_support::pumpEvents();
  // Four threads with 2000 posts each give at most 8000 deliveries; more would mean that some
  // record arrived twice.
  EXPECT_LE(delivered.load(), kThreads * kEach);
  // On a fast machine every record may have gone to the destroyed window or to none: whether any was
  // delivered is chance. After the churn, relaying still works.
  int before = delivered.load();
  // The loop may have ended with no target or with another one, so the first window is set again
  // before the last post.
  handler.SetMsgReceiver(first.GetSafeHwnd());
  std::thread([&] { handler.onStreamMessage(1, 1, "payload", 7); }).join();
  testing_support::pumpEvents();
  // The queue was emptied before the count was taken, so the one new record accounts for the whole
  // difference.
  EXPECT_EQ(delivered.load(), before + 1);
}

}  // namespace
