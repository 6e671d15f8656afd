/*
 * Copies each relayed engine event into a record and posts it to the window that currently
 * receives events. A callback hands Relay a lambda that builds the record; Relay runs it only when
 * there is a target, takes the message number from the record's type and gives the record away
 * once the post has succeeded. Texts and arrays are copied before the callback returns, since the
 * engine's pointers need not outlive it.
 */
#include "event_relay.h"

#include <algorithm>
#include <cstring>

#include "platform/window.h"
#include "quelvo/no_throw.h"

namespace {

// Keeps null apart from an empty text: null gives no copy, while "" gives one byte holding the
// terminator.
QVText CopyText(const char* text) {
  if (!text) return nullptr;
  std::size_t size = std::strlen(text) + 1;
  QVText copy(new char[size]);
  std::memcpy(copy.get(), text, size);
  return copy;
}

template <typename Record>
std::unique_ptr<Record> ChannelRecord(const char* channel, unsigned int uid, int elapsed) {
  return std::unique_ptr<Record>(new Record{CopyText(channel), uid, elapsed});
}

// The two device records have the same fields but stay separate types, because the type decides
// which message is posted.
template <typename Record>
std::unique_ptr<Record> DeviceRecord(const char* deviceId, int deviceType, int deviceState) {
  return std::unique_ptr<Record>(new Record{CopyText(deviceId), deviceType, deviceState});
}

// Fills Record by position: width, height and elapsed are all int, so reordering them in the
// struct would still compile and mix up the values.
template <typename Record>
std::unique_ptr<Record> VideoFrameRecord(unsigned int uid, int width, int height, int elapsed) {
  return std::unique_ptr<Record>(new Record{uid, width, height, elapsed});
}

}  // namespace

template <typename MakeRecord>
void CQVEngineEventHandler::Relay(const char* event, MakeRecord makeRecord) {
  // Read once, so one event goes to one window even if the target changes meanwhile; without a
  // target nothing is copied.
  platform::HWND target = target_.load();
  if (!target) return;
  // Building the record allocates and may throw, so it happens inside NoThrow rather than straight
  // in the engine's callback.
  quelvo::util::NoThrow(event, [&] {
    auto record = makeRecord();
    using Record = typename decltype(record)::element_type;
    // After a failed post the unique_ptr still owns the record and frees it. After a successful
    // one the window may already have handled and freed it, so nothing here may read it; release
    // only lets go of the pointer.
    if (platform::PostMessage(target, QVEventMessage<Record>::value, reinterpret_cast<WPARAM>(record.get()), 0,
                              &ReleaseEventRecord))
      record.release();
  });
}

// For messages outside QV_EVENT_RECORDS: wParam is 0 and no disposer is given, as there is nothing
// to free.
void CQVEngineEventHandler::RelayWithoutRecord(const char* event, platform::UINT message) {
  if (platform::HWND target = target_.load())
    quelvo::util::NoThrow(event, [&] { platform::PostMessage(target, message, 0, 0); });
}

// __func__ is taken here and not inside the lambda, where it would name the lambda's operator()
// instead of the event.
void CQVEngineEventHandler::onJoinChannelSuccess(const char* channel, uid_t uid, int elapsed) {
  Relay(__func__, [&] { return ChannelRecord<QVEVT_JOIN_CHANNEL_SUCCESS>(channel, uid, elapsed); });
}

void CQVEngineEventHandler::onRejoinChannelSuccess(const char* channel, uid_t uid, int elapsed) {
  Relay(__func__, [&] { return ChannelRecord<QVEVT_REJOIN_CHANNEL_SUCCESS>(channel, uid, elapsed); });
}

// Warnings, call statistics and interruptions are not relayed: no window uses them.
void CQVEngineEventHandler::onWarning(int, const char*) {}
void CQVEngineEventHandler::onRtcStats(const quelvo::rtc::RtcStats&) {}
void CQVEngineEventHandler::onConnectionInterrupted() {}

// JoinChannel also calls this for a channel name that does not fit, so the window gets that
// refusal like an engine error.
void CQVEngineEventHandler::onError(int err, const char* msg) {
  Relay(__func__, [&] { return std::unique_ptr<QVEVT_ERROR>(new QVEVT_ERROR{err, CopyText(msg)}); });
}

void CQVEngineEventHandler::onAudioQuality(uid_t uid, int quality, unsigned short delay, unsigned short lost) {
  Relay(__func__, [&] {
    return std::unique_ptr<QVEVT_AUDIO_QUALITY>(new QVEVT_AUDIO_QUALITY{uid, quality, delay, lost});
  });
}

void CQVEngineEventHandler::onAudioVolumeIndication(const quelvo::rtc::AudioVolumeInfo* speakers,
                                                    unsigned int speakerNumber, int totalVolume) {
  // Without an array the count is forced to 0, so speakerNumber matches what the record holds; the
  // total volume is still posted.
  if (!speakers) speakerNumber = 0;
  Relay(__func__, [&] {
    std::unique_ptr<quelvo::rtc::AudioVolumeInfo[]> copy;
    if (speakerNumber) {
      copy.reset(new quelvo::rtc::AudioVolumeInfo[speakerNumber]);
      std::copy(speakers, speakers + speakerNumber, copy.get());
    }
    return std::unique_ptr<QVEVT_AUDIO_VOLUME_INDICATION>(
        new QVEVT_AUDIO_VOLUME_INDICATION{std::move(copy), speakerNumber, totalVolume});
  });
}

void CQVEngineEventHandler::onLeaveChannel(const quelvo::rtc::RtcStats& stats) {
  Relay(__func__, [&] { return std::unique_ptr<QVEVT_LEAVE_CHANNEL>(new QVEVT_LEAVE_CHANNEL{stats}); });
}

void CQVEngineEventHandler::onAudioDeviceStateChanged(const char* deviceId, int deviceType, int deviceState) {
  Relay(__func__, [&] { return DeviceRecord<QVEVT_AUDIO_DEVICE_STATE_CHANGED>(deviceId, deviceType, deviceState); });
}

void CQVEngineEventHandler::onVideoDeviceStateChanged(const char* deviceId, int deviceType, int deviceState) {
  Relay(__func__, [&] { return DeviceRecord<QVEVT_VIDEO_DEVICE_STATE_CHANGED>(deviceId, deviceType, deviceState); });
}

void CQVEngineEventHandler::onLastmileQuality(int quality) {
  Relay(__func__, [&] { return std::unique_ptr<QVEVT_LASTMILE_QUALITY>(new QVEVT_LASTMILE_QUALITY{quality}); });
}

// Built by hand because VideoFrameRecord starts with a uid, which this event does not have.
void CQVEngineEventHandler::onFirstLocalVideoFrame(int width, int height, int elapsed) {
  Relay(__func__, [&] {
    return std::unique_ptr<QVEVT_FIRST_LOCAL_VIDEO_FRAME>(new QVEVT_FIRST_LOCAL_VIDEO_FRAME{width, height, elapsed});
  });
}

void CQVEngineEventHandler::onFirstRemoteVideoDecoded(uid_t uid, int width, int height, int elapsed) {
  Relay(__func__, [&] { return VideoFrameRecord<QVEVT_FIRST_REMOTE_VIDEO_DECODED>(uid, width, height, elapsed); });
}

void CQVEngineEventHandler::onFirstRemoteVideoFrame(uid_t uid, int width, int height, int elapsed) {
  Relay(__func__, [&] { return VideoFrameRecord<QVEVT_FIRST_REMOTE_VIDEO_FRAME>(uid, width, height, elapsed); });
}

void CQVEngineEventHandler::onUserJoined(uid_t uid, int elapsed) {
  Relay(__func__, [&] { return std::unique_ptr<QVEVT_USER_JOINED>(new QVEVT_USER_JOINED{uid, elapsed}); });
}

void CQVEngineEventHandler::onUserOffline(uid_t uid, int reason) {
  Relay(__func__, [&] { return std::unique_ptr<QVEVT_USER_OFFLINE>(new QVEVT_USER_OFFLINE{uid, reason}); });
}

void CQVEngineEventHandler::onUserMuteAudio(uid_t uid, bool muted) {
  Relay(__func__, [&] { return std::unique_ptr<QVEVT_USER_MUTE_AUDIO>(new QVEVT_USER_MUTE_AUDIO{uid, muted}); });
}

void CQVEngineEventHandler::onUserMuteVideo(uid_t uid, bool muted) {
  Relay(__func__, [&] { return std::unique_ptr<QVEVT_USER_MUTE_VIDEO>(new QVEVT_USER_MUTE_VIDEO{uid, muted}); });
}

void CQVEngineEventHandler::onApiCallExecuted(const char* api, int error) {
  Relay(__func__, [&] {
    // The empty braces zero all 128 bytes of api and at most 127 are copied, so the text stays
    // terminated: a longer name is cut, and a null one gives an empty text.
    auto record = std::unique_ptr<QVEVT_API_CALL_EXECUTED>(new QVEVT_API_CALL_EXECUTED{{}, error});
    if (api) std::strncpy(record->api, api, sizeof record->api - 1);
    return record;
  });
}

void CQVEngineEventHandler::onLocalVideoStats(const quelvo::rtc::LocalVideoStats& stats) {
  Relay(__func__, [&] {
    return std::unique_ptr<QVEVT_LOCAL_VIDEO_STATS>(
        new QVEVT_LOCAL_VIDEO_STATS{stats.sentBitrate, stats.sentFrameRate});
  });
}

// The values are matched by position and all but uid are int, so this list has to follow the order
// of the struct's fields.
void CQVEngineEventHandler::onRemoteVideoStats(const quelvo::rtc::RemoteVideoStats& stats) {
  Relay(__func__, [&] {
    return std::unique_ptr<QVEVT_REMOTE_VIDEO_STATS>(new QVEVT_REMOTE_VIDEO_STATS{
        stats.uid, stats.delay, stats.width, stats.height, stats.receivedBitrate, stats.receivedFrameRate});
  });
}

void CQVEngineEventHandler::onCameraReady() { RelayWithoutRecord(__func__, QVMSG_CAMERA_READY); }
void CQVEngineEventHandler::onVideoStopped() { RelayWithoutRecord(__func__, QVMSG_VIDEO_STOPPED); }
void CQVEngineEventHandler::onConnectionLost() { RelayWithoutRecord(__func__, QVMSG_CONNECTION_LOST); }

void CQVEngineEventHandler::onRefreshRecordingServiceStatus(int status) {
  Relay(__func__, [&] {
    return std::unique_ptr<QVEVT_REFRESH_RECORDING_SERVICE_STATUS>(new QVEVT_REFRESH_RECORDING_SERVICE_STATUS{status});
  });
}

void CQVEngineEventHandler::onStreamMessage(uid_t uid, int streamId, const char* data, std::size_t length) {
  // Null data is posted as an empty message rather than dropped. The copy has no terminator, so
  // the window has to go by length; with length 0 there is no byte to read.
  if (!data) length = 0;
  Relay(__func__, [&] {
    std::unique_ptr<char[]> copy(new char[length]);
    if (length) std::memcpy(copy.get(), data, length);
    return std::unique_ptr<QVEVT_STREAM_MESSAGE>(
        new QVEVT_STREAM_MESSAGE{uid, streamId, std::move(copy), static_cast<unsigned int>(length)});
  });
}

// The last four values are all int, so only their order here keeps them apart in the record.
void CQVEngineEventHandler::onStreamMessageError(uid_t uid, int streamId, int code, int missed, int cached) {
  Relay(__func__, [&] {
    return std::unique_ptr<QVEVT_STREAM_MESSAGE_ERROR>(
        new QVEVT_STREAM_MESSAGE_ERROR{uid, streamId, code, missed, cached});
  });
}

void CQVEngineEventHandler::onStreamMessageSettled(int streamId) {
  Relay(__func__,
        [&] { return std::unique_ptr<QVEVT_STREAM_MESSAGE_SETTLED>(new QVEVT_STREAM_MESSAGE_SETTLED{streamId}); });
}
