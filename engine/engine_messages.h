// Engine events as window messages: the records they carry (their numbers: platform/message_numbers.h).
//
// The event relay posts each event to its target window with the record's address as wParam. From
// then on the message owns the record: it is freed with everything it points to after the window has
// handled the message, or when the message is dropped (ReleaseEventRecord, the message's disposer).
#pragma once

#include <memory>

#include "platform/message_numbers.h"
#include "platform/win_types.h"
#include "quelvo/rtc_events.h"

using platform::UINT;
using platform::WPARAM;

// Records. A text is a zero-terminated copy (or none); a buffer is an exact copy without terminator.
using QVText = std::unique_ptr<char[]>;

struct QVEVT_JOIN_CHANNEL_SUCCESS {
  QVText channel;
  unsigned int uid;
  int elapsed;
};
struct QVEVT_REJOIN_CHANNEL_SUCCESS {
  QVText channel;
  unsigned int uid;
  int elapsed;
};
struct QVEVT_ERROR {
  int err;
  QVText msg;
};
struct QVEVT_AUDIO_QUALITY {
  unsigned int uid;
  int quality;
  unsigned short delay;
  unsigned short lost;
};
struct QVEVT_AUDIO_VOLUME_INDICATION {
  std::unique_ptr<quelvo::rtc::AudioVolumeInfo[]> speakers;
  unsigned int speakerNumber;
  int totalVolume;
};
struct QVEVT_LEAVE_CHANNEL {
  quelvo::rtc::RtcStats stats;
};
struct QVEVT_AUDIO_DEVICE_STATE_CHANGED {
  QVText deviceId;
  int deviceType;
  int deviceState;
};
struct QVEVT_VIDEO_DEVICE_STATE_CHANGED {
  QVText deviceId;
  int deviceType;
  int deviceState;
};
struct QVEVT_LASTMILE_QUALITY {
  int quality;
};
struct QVEVT_FIRST_LOCAL_VIDEO_FRAME {
  int width;
  int height;
  int elapsed;
};
struct QVEVT_FIRST_REMOTE_VIDEO_DECODED {
  unsigned int uid;
  int width;
  int height;
  int elapsed;
};
struct QVEVT_FIRST_REMOTE_VIDEO_FRAME {
  unsigned int uid;
  int width;
  int height;
  int elapsed;
};
struct QVEVT_USER_JOINED {
  unsigned int uid;
  int elapsed;
};
struct QVEVT_USER_OFFLINE {
  unsigned int uid;
  int reason;
};
struct QVEVT_USER_MUTE_AUDIO {
  unsigned int uid;
  bool muted;
};
struct QVEVT_USER_MUTE_VIDEO {
  unsigned int uid;
  bool muted;
};
struct QVEVT_API_CALL_EXECUTED {
  char api[128];
  int error;
};
struct QVEVT_LOCAL_VIDEO_STATS {
  int sentBitrate;
  int sentFrameRate;
};
struct QVEVT_REMOTE_VIDEO_STATS {
  unsigned int uid;
  int delay;
  int width;
  int height;
  int receivedBitrate;
  int receivedFrameRate;
};
struct QVEVT_REFRESH_RECORDING_SERVICE_STATUS {
  int status;
};
struct QVEVT_STREAM_MESSAGE {
  unsigned int uid;
  int streamId;
  std::unique_ptr<char[]> data;
  unsigned int length;
};
struct QVEVT_STREAM_MESSAGE_ERROR {
  unsigned int uid;
  int streamId;
  int code;
  int missed;
  int cached;
};
struct QVEVT_STREAM_MESSAGE_SETTLED {
  int streamId;
};

// Every message that carries a record, with its record type: the one list both ends use.
#define QV_EVENT_RECORDS(X)                                                         \
  X(QVMSG_JOIN_CHANNEL_SUCCESS, QVEVT_JOIN_CHANNEL_SUCCESS)                         \
  X(QVMSG_REJOIN_CHANNEL_SUCCESS, QVEVT_REJOIN_CHANNEL_SUCCESS)                     \
  X(QVMSG_ERROR, QVEVT_ERROR)                                                       \
  X(QVMSG_AUDIO_QUALITY, QVEVT_AUDIO_QUALITY)                                       \
  X(QVMSG_AUDIO_VOLUME_INDICATION, QVEVT_AUDIO_VOLUME_INDICATION)                   \
  X(QVMSG_LEAVE_CHANNEL, QVEVT_LEAVE_CHANNEL)                                       \
  X(QVMSG_AUDIO_DEVICE_STATE_CHANGED, QVEVT_AUDIO_DEVICE_STATE_CHANGED)             \
  X(QVMSG_VIDEO_DEVICE_STATE_CHANGED, QVEVT_VIDEO_DEVICE_STATE_CHANGED)             \
  X(QVMSG_LASTMILE_QUALITY, QVEVT_LASTMILE_QUALITY)                                 \
  X(QVMSG_FIRST_LOCAL_VIDEO_FRAME, QVEVT_FIRST_LOCAL_VIDEO_FRAME)                   \
  X(QVMSG_FIRST_REMOTE_VIDEO_DECODED, QVEVT_FIRST_REMOTE_VIDEO_DECODED)             \
  X(QVMSG_FIRST_REMOTE_VIDEO_FRAME, QVEVT_FIRST_REMOTE_VIDEO_FRAME)                 \
  X(QVMSG_USER_JOINED, QVEVT_USER_JOINED)                                           \
  X(QVMSG_USER_OFFLINE, QVEVT_USER_OFFLINE)                                         \
  X(QVMSG_USER_MUTE_AUDIO, QVEVT_USER_MUTE_AUDIO)                                   \
  X(QVMSG_USER_MUTE_VIDEO, QVEVT_USER_MUTE_VIDEO)                                   \
  X(QVMSG_API_CALL_EXECUTED, QVEVT_API_CALL_EXECUTED)                               \
  X(QVMSG_LOCAL_VIDEO_STATS, QVEVT_LOCAL_VIDEO_STATS)                               \
  X(QVMSG_REMOTE_VIDEO_STATS, QVEVT_REMOTE_VIDEO_STATS)                             \
  X(QVMSG_REFRESH_RECORDING_SERVICE_STATUS, QVEVT_REFRESH_RECORDING_SERVICE_STATUS) \
  X(QVMSG_STREAM_MESSAGE, QVEVT_STREAM_MESSAGE)                                     \
  X(QVMSG_STREAM_MESSAGE_ERROR, QVEVT_STREAM_MESSAGE_ERROR)                         \
  X(QVMSG_STREAM_MESSAGE_SETTLED, QVEVT_STREAM_MESSAGE_SETTLED)

template <typename Record>
struct QVEventMessage;
#define QV_MESSAGE_OF(message, record)     \
  template <>                              \
  struct QVEventMessage<record> {          \
    static constexpr UINT value = message; \
  };
QV_EVENT_RECORDS(QV_MESSAGE_OF)
#undef QV_MESSAGE_OF

// The record a message carries, for the window that handles it (valid during the handler only).
template <typename Record>
const Record& EventRecord(WPARAM wParam) {
  return *reinterpret_cast<const Record*>(wParam);
}

// Frees the record of an engine-event message with everything it points to; the messages' disposer.
void ReleaseEventRecord(UINT message, WPARAM wParam);
