// An event handler for engine tests: notes every callback as a line and lets a test wait for lines.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "quelvo/rtc_events.h"
#include "support/wait_bound.h"

namespace testing_support {

// Turns engine callbacks into short text lines that a test can wait for, count or compare. The
// overridden callbacks format their arguments and pass the line to note, which appends it under
// the mutex and wakes the waiting tests. Lines stay in the log in order of arrival, so a wait also
// sees what came before it began. Construct the object on the test's own thread: the thread that
// builds it is the one against which note compares each caller.
class EventLog : public quelvo::rtc::IRtcEngineEventHandler {
 public:
  // Returns a copy taken under the lock, so a test can walk through it while callbacks go on
  // adding lines.
  std::vector<std::string> lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }
  // Waits until a line starting with prefix has been noted (count times); false after timeoutMs.
  bool waitFor(const std::string& prefix, int count = 1, int timeoutMs = 5000) const {
    // The count covers the whole log, not just new lines: to wait for a second "leave", pass count
    // 2. The wait gives up the mutex while it sleeps, which lets note append.
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(WaitBoundMs(timeoutMs)),
                             [&] { return countLocked(prefix) >= count; });
  }
  int count(const std::string& prefix) const {
    std::lock_guard lock(mutex_);
    return countLocked(prefix);
  }
  bool calledOnOtherThread() const { return otherThread_; }

  void onJoinChannelSuccess(const char* channel, quelvo::rtc::uid_t uid, int) override {
    note("join " + std::string(channel) + " " + std::to_string(uid));
  }
  void onRejoinChannelSuccess(const char* channel, quelvo::rtc::uid_t uid, int) override {
    note("rejoin " + std::string(channel) + " " + std::to_string(uid));
  }
  // A null message becomes empty text, so error 17 without one is noted as "error 17 " with the
  // space kept.
  void onError(int err, const char* msg) override { note("error " + std::to_string(err) + " " + (msg ? msg : "")); }
  void onUserJoined(quelvo::rtc::uid_t uid, int) override { note("userJoined " + std::to_string(uid)); }
  void onUserOffline(quelvo::rtc::uid_t uid, int reason) override {
    note("userOffline " + std::to_string(uid) + " " + std::to_string(reason));
  }
  // The flag is written as a number: user 5 muting gives "muteAudio 5 1", unmuting "muteAudio 5
  // 0".
  void onUserMuteAudio(quelvo::rtc::uid_t uid, bool muted) override {
    note("muteAudio " + std::to_string(uid) + " " + std::to_string(muted));
  }
  void onUserMuteVideo(quelvo::rtc::uid_t uid, bool muted) override {
    note("muteVideo " + std::to_string(uid) + " " + std::to_string(muted));
  }
  void onFirstRemoteVideoDecoded(quelvo::rtc::uid_t uid, int w, int h, int) override {
    note("decoded " + std::to_string(uid) + " " + std::to_string(w) + "x" + std::to_string(h));
  }
  void onFirstRemoteVideoFrame(quelvo::rtc::uid_t uid, int w, int h, int) override {
    note("rendered " + std::to_string(uid) + " " + std::to_string(w) + "x" + std::to_string(h));
  }
  void onFirstLocalVideoFrame(int w, int h, int) override {
    note("localFrame " + std::to_string(w) + "x" + std::to_string(h));
  }
  void onCameraReady() override { note("cameraReady"); }
  void onVideoStopped() override { note("videoStopped"); }
  void onConnectionLost() override { note("connectionLost"); }
  void onLastmileQuality(int quality) override { note("lastmile " + std::to_string(quality)); }
  // The text is built from data and length, so it needs no terminating zero and may contain zero
  // bytes.
  void onStreamMessage(quelvo::rtc::uid_t uid, int, const char* data, std::size_t length) override {
    note("stream " + std::to_string(uid) + " " + std::string(data, length));
  }
  void onStreamMessageError(quelvo::rtc::uid_t uid, int stream, int code, int, int) override {
    note("streamError " + std::to_string(uid) + " " + std::to_string(stream) + " " + std::to_string(code));
  }
  void onStreamMessageSettled(int stream) override { note("streamSettled " + std::to_string(stream)); }
  // Size comes before the rates, so a test can match "remoteStats 7 640x480" and leave out the
  // changing part of "remoteStats 7 640x480 15fps 400K".
  void onRemoteVideoStats(const quelvo::rtc::RemoteVideoStats& s) override {
    note("remoteStats " + std::to_string(s.uid) + " " + std::to_string(s.width) + "x" + std::to_string(s.height) + " " +
         std::to_string(s.receivedFrameRate) + "fps " + std::to_string(s.receivedBitrate) + "K");
  }
  void onLocalVideoStats(const quelvo::rtc::LocalVideoStats& s) override {
    note("localStats " + std::to_string(s.sentFrameRate) + "fps");
  }
  // "volume COUNT TOTAL", then each speaker as " UID:VOLUME".
  void onAudioVolumeIndication(const quelvo::rtc::AudioVolumeInfo* speakers, unsigned int count, int total) override {
    std::string line = "volume " + std::to_string(count) + " " + std::to_string(total);
    // Two speakers, 0 at 40 and 7 at 50, with total 90 give "volume 2 90 0:40 7:50". With count 0
    // the array is not touched.
    for (unsigned i = 0; i < count; ++i) {
      line += ' ';
      line += std::to_string(speakers[i].uid);
      line += ':';
      line += std::to_string(speakers[i].volume);
    }
    note(line);
  }
  void onLeaveChannel(const quelvo::rtc::RtcStats&) override { note("leave"); }
  void onAudioDeviceStateChanged(const char* id, int type, int state) override {
    note("audioDevice " + std::string(id) + " " + std::to_string(type) + " " + std::to_string(state));
  }

 private:
  int countLocked(const std::string& prefix) const {
    int n = 0;
    // The match is anchored at the start, so "join" does not count "rejoin" lines. It is a plain
    // text prefix, though: "userJoined 1" also counts "userJoined 10".
    for (const auto& line : lines_) n += line.rfind(prefix, 0) == 0;
    return n;
  }
  void note(std::string line) {
    {
      std::lock_guard lock(mutex_);
      if (std::this_thread::get_id() != testThread_) otherThread_ = true;
      lines_.push_back(std::move(line));
    }
    // Notified after the lock is released, so a woken waiter can take the mutex at once; all are
    // woken because they may wait for different prefixes.
    changed_.notify_all();
  }

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<std::string> lines_;
  std::thread::id testThread_ = std::this_thread::get_id();
  bool otherThread_ = false;
};

}  // namespace testing_support
