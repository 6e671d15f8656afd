// Engine events in the call window: the user list follows the users whose video has started or who
// have left, the overlays follow the statistics, the surfaces' marks follow the users' mutes, stalls
// and levels, and received texts and the fate of sent ones go to the chat panel; a call refused for
// its room, a lost connection until it is back, and speech into a muted microphone are told in a
// notice.
#include <algorithm>

#include "callwindow/video_dlg.h"
#include "engine/engine_facade.h"
#include "engine/engine_messages.h"
#include "lang/lang.h"

using namespace platform;

void CVideoDlg::SetCallState(CallState state) {
  if (state == callState_ || callState_ == CallState::Ended) return;
  callState_ = state;
  if (observer_) observer_->CallChanged();
}

bool CVideoDlg::OnEngineEvent(UINT message, WPARAM wParam) {
  if (message < QVMSG_ENGINE_EVENT_BASE || message > QVMSG_ENGINE_EVENT_BASE + 0xFF) return false;
  // Every record is freed by the message once this returns, whether or not it is used here.
  switch (message) {
    case QVMSG_JOIN_CHANNEL_SUCCESS:
      marks_.Clear();
      users_.Clear();
      SetCallState(CallState::Joined);
      break;
    case QVMSG_REJOIN_CHANNEL_SUCCESS:
      // The surfaces keep their users until the next assignment; the users' mutes still hold.
      users_.Clear();
      if (notice_.Lasting() && notice_.Text() == QString::fromUtf16(GetLangString("IDS_VIDEO_RECONNECTING")))
        notice_.ShowWindow(false);
      SetCallState(CallState::Joined);
      break;
    case QVMSG_USER_JOINED: {
      unsigned int uid = EventRecord<QVEVT_USER_JOINED>(wParam).uid;
      if (std::find(present_.begin(), present_.end(), uid) != present_.end()) break;
      present_.push_back(uid);
      if (observer_) {
        observer_->OnUserJoined(uid);
        observer_->CallChanged();
      }
      break;
    }
    case QVMSG_CONNECTION_LOST:
      SetCallState(CallState::Reconnecting);
      notice_.ShowNotice(QString::fromUtf16(GetLangString("IDS_VIDEO_RECONNECTING")), videoArea_, true);
      marks_.Quiet();
      ShowMarks();
      break;
    case QVMSG_USER_MUTE_AUDIO: {
      const auto& mute = EventRecord<QVEVT_USER_MUTE_AUDIO>(wParam);
      marks_.MicrophoneMuted(mute.uid, mute.muted);
      ShowMarks();
      break;
    }
    case QVMSG_USER_MUTE_VIDEO: {
      const auto& mute = EventRecord<QVEVT_USER_MUTE_VIDEO>(wParam);
      marks_.CameraOff(mute.uid, mute.muted);
      ShowMarks();
      break;
    }
    case QVMSG_FIRST_LOCAL_VIDEO_FRAME:
      if (users_.Count() == 0) ShowSingleLayout();
      break;
    case QVMSG_FIRST_REMOTE_VIDEO_DECODED: {
      const auto& event = EventRecord<QVEVT_FIRST_REMOTE_VIDEO_DECODED>(wParam);
      users_.Add(event.uid, event.width, event.height);
      AssignSurfaces();
      break;
    }
    case QVMSG_AUDIO_VOLUME_INDICATION: {
      const auto& levels = EventRecord<QVEVT_AUDIO_VOLUME_INDICATION>(wParam);
      marks_.Levels(levels.speakers.get(), levels.speakerNumber, levelsClock_.elapsed());
      ShowMarks();
      unsigned local = 0;
      for (unsigned i = 0; i < levels.speakerNumber; ++i)
        if (levels.speakers[i].uid == 0) local = levels.speakers[i].volume;
      // A notice that stays (a lost connection, a refused call) is not covered by this one.
      if (mutedSpeech_.Level(local, CQVEngineObject::GetEngineObject()->IsLocalAudioMuted(), levelsClock_.elapsed()) &&
          !notice_.Lasting())
        notice_.ShowNotice(QString::fromUtf16(GetLangString("IDS_VIDEO_MUTEDSPEECH")), videoArea_);
      break;
    }
    case QVMSG_USER_OFFLINE: {
      std::uint32_t uid = EventRecord<QVEVT_USER_OFFLINE>(wParam).uid;
      marks_.Forget(uid);
      if (auto it = std::find(present_.begin(), present_.end(), uid); it != present_.end()) {
        present_.erase(it);
        if (observer_) {
          observer_->OnUserLeft(uid);
          observer_->CallChanged();
        }
      }
      if (users_.Remove(uid)) AssignSurfaces();
      break;
    }
    case QVMSG_REMOTE_VIDEO_STATS: {
      const auto& stats = EventRecord<QVEVT_REMOTE_VIDEO_STATS>(wParam);
      layout::UserInfo* user = users_.Find(stats.uid);
      if (!user) break;
      marks_.VideoReport(stats.uid, stats.receivedFrameRate);
      ShowMarks();
      user->frameRate = stats.receivedFrameRate;
      user->bitrate = stats.receivedBitrate;
      user->width = stats.width;
      user->height = stats.height;
      if (users_.PositionOf(stats.uid) < 4) {
        CQVVideoWnd& surface = RemoteSurface(user->surfaceIndex);
        surface.SetFrameRate(user->frameRate);
        surface.SetBitrate(user->bitrate);
        surface.SetVideoSize(user->width, user->height);
      }
      break;
    }
    case QVMSG_STREAM_MESSAGE: {
      const auto& text = EventRecord<QVEVT_STREAM_MESSAGE>(wParam);
      chat_.AddReceivedMessage(text.uid, text.data.get(), text.length);
      if (observer_)
        observer_->OnTextReceived(text.uid, QString::fromUtf8(text.data.get(), static_cast<qsizetype>(text.length)));
      break;
    }
    case QVMSG_STREAM_MESSAGE_ERROR: {
      const auto& error = EventRecord<QVEVT_STREAM_MESSAGE_ERROR>(wParam);
      chat_.OnStreamMessageError(error.streamId, error.uid);
      break;
    }
    case QVMSG_AUDIO_DEVICE_STATE_CHANGED:
    case QVMSG_VIDEO_DEVICE_STATE_CHANGED: device_.RefreshDevices(); break;
    case QVMSG_ERROR: {
      const auto& error = EventRecord<QVEVT_ERROR>(wParam);
      // The call ended without joining a room that was not the channel's: the user would otherwise
      // see only that nobody comes.
      if (error.err == quelvo::rtc::ERR_REFUSED)
        notice_.ShowNotice(QString::fromUtf16(GetLangString("IDS_VIDEO_ROOMREFUSED")), videoArea_, true);
      if (observer_) observer_->OnError(error.err, QString::fromUtf8(error.msg ? error.msg.get() : ""));
      break;
    }
    case QVMSG_STREAM_MESSAGE_SETTLED:
      chat_.OnStreamMessageSettled(EventRecord<QVEVT_STREAM_MESSAGE_SETTLED>(wParam).streamId);
      break;
    default: break;
  }
  return true;
}
