/*
 * Puts the call window on the session bus for a host program, and lets one window per channel and
 * user run. Start must come first: it claims the pair's name, exports the object, then registers
 * as the window's observer. From then on, incoming calls pass the caller check and become window
 * commands, while window events come back through CallChanged or the observer methods as bus
 * signals. Property values are read live from the window and the engine facade; the one copy kept
 * is what was last announced, for finding differences.
 */
#include "app/host_bus.h"

#include <unistd.h>

#include <QCryptographicHash>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusMessage>
#include <algorithm>
#include <cstdio>

#include "callwindow/command_ids.h"
#include "engine/engine_facade.h"

namespace {

constexpr const char* kPath = "/org/quelvo/Video";
constexpr const char* kInterface = "org.quelvo.Video.Call1";

// The name of the window of one channel and user on the bus: the pair hashed, as names take only
// letters, digits and underscores (and the channel is the host's text).
QString WindowName(const QString& channel, unsigned int uid) {
  // The newline keeps pairs apart: channel "a1" with uid 2 and channel "a" with uid 12 would
  // otherwise both hash "a12". The first 32 hex digits keep 128 bits of the hash.
  QByteArray pair = channel.toUtf8() + '\n' + QByteArray::number(uid);
  return QStringLiteral("org.quelvo.Video.call_") +
         QString::fromLatin1(QCryptographicHash::hash(pair, QCryptographicHash::Sha256).toHex().left(32));
}

// Relies on main, which returns before it builds a HostBus when GetEngine() yields null.
CQVEngineObject& Facade() { return *CQVEngineObject::GetEngineObject(); }

}  // namespace

HostBus::HostBus(CVideoDlg& window, QString channel, unsigned int uid)
    : window_(window), channel_(std::move(channel)), uid_(uid), bus_(QDBusConnection::sessionBus()) {}

HostBus::~HostBus() {
  // Detached first, so that the window, which outlives this object in main, holds no pointer to
  // it.
  window_.SetObserver(nullptr);
  if (exported_) bus_.unregisterObject(kPath);
}

bool HostBus::Start() {
  if (!bus_.isConnected()) {
    std::fprintf(stderr, "QuelvoVideo: no session bus (%s): the window runs without host control\n",
                 qPrintable(bus_.lastError().message()));
    return true;
  }
  QDBusConnectionInterface* names = bus_.interface();
  // One window per channel and user (a uid of 0 is a new user each time).
  if (uid_ != 0) {
    QString pair = WindowName(channel_, uid_);
    // Without queueing, a taken name is answered at once instead of leaving this launch waiting in
    // line for it.
    auto claimed = names->registerService(pair, QDBusConnectionInterface::DontQueueService,
                                          QDBusConnectionInterface::DontAllowReplacement);
    if (!claimed.isValid() || claimed.value() != QDBusConnectionInterface::ServiceRegistered) {
      // The call blocks until it is answered or fails, so this process does not exit before the
      // request is out.
      QDBusInterface running(pair, kPath, kInterface, bus_);
      running.call(QStringLiteral("Raise"));
      return false;
    }
  }
  bus_.registerObject(
      kPath, this,
      QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties | QDBusConnection::ExportAllSignals);
  exported_ = true;
  // Claimed after the export, so a host that waits for this name to appear finds the object
  // already there.
  names->registerService(QStringLiteral("org.quelvo.Video.instance%1").arg(getpid()));
  // The baseline is taken before observing starts, so the first CallChanged announces differences
  // only.
  told_ = Properties();
  window_.SetObserver(this);
  return true;
}

QString HostBus::State() const {
  switch (window_.GetCallState()) {
    case CVideoDlg::CallState::Joining: return QStringLiteral("joining");
    case CVideoDlg::CallState::Joined: return QStringLiteral("joined");
    case CVideoDlg::CallState::Reconnecting: return QStringLiteral("reconnecting");
    case CVideoDlg::CallState::Ended: break;
  }
  return QStringLiteral("ended");
}

QList<uint> HostBus::Users() const {
  QList<uint> users;
  for (unsigned int uid : window_.PresentUsers()) users << uid;
  return users;
}

bool HostBus::MicrophoneMuted() const { return Facade().IsLocalAudioMuted(); }
bool HostBus::CameraMuted() const { return Facade().IsLocalVideoMuted(); }
bool HostBus::OthersMuted() const { return Facade().IsAllRemoteAudioMuted(); }
bool HostBus::Sharing() const { return Facade().IsScreenCaptureEnabled(); }
bool HostBus::FullScreen() const { return window_.IsFullScreen(); }

// The keys must match the Q_PROPERTY names in the header, since hosts look up changed values by
// them.
QVariantMap HostBus::Properties() const {
  return {{"Channel", channel_},
          {"Uid", uid_},
          {"State", State()},
          {"Users", QVariant::fromValue(Users())},
          {"MicrophoneMuted", MicrophoneMuted()},
          {"CameraMuted", CameraMuted()},
          {"OthersMuted", OthersMuted()},
          {"Sharing", Sharing()},
          {"FullScreen", FullScreen()}};
}

// Can be called for any change, however small: with only the microphone newly muted, the signal
// carries MicrophoneMuted alone, and with nothing different none is sent.
void HostBus::CallChanged() {
  if (!exported_) return;
  QVariantMap now = Properties(), changed;
  for (auto it = now.constBegin(); it != now.constEnd(); ++it)
    if (told_.value(it.key()) != it.value()) changed.insert(it.key(), it.value());
  told_ = now;
  if (changed.isEmpty()) return;
  // Qt does not send this standard signal for exported properties by itself, so it is built by
  // hand.
  QDBusMessage signal =
      QDBusMessage::createSignal(kPath, QStringLiteral("org.freedesktop.DBus.Properties"), "PropertiesChanged");
  // The last list would name properties changed without a value; it stays empty as each value is
  // sent along.
  signal << QString::fromLatin1(kInterface) << changed << QStringList();
  bus_.send(signal);
}

// In-process calls pass. For bus calls the bus daemon, not the message, tells the sender's user
// id, and a failed lookup counts as a refusal.
bool HostBus::CallerAllowed() {
  if (!calledFromDBus()) return true;
  auto caller = connection().interface()->serviceUid(message().service());
  if (caller.isValid() && caller.value() == getuid()) return true;
  sendErrorReply(QDBusError::AccessDenied, QStringLiteral("only the window's own user may control it"));
  return false;
}

// The command carries no wanted value, so asking to mute a muted camera must send nothing.
void HostBus::Switch(bool now, bool wanted, platform::UINT command) {
  if (CallerAllowed() && now != wanted) window_.OnCommand(command);
}

void HostBus::SetMicrophoneMuted(bool muted) { Switch(MicrophoneMuted(), muted, cmd::Microphone); }
void HostBus::SetCameraMuted(bool muted) { Switch(CameraMuted(), muted, cmd::Camera); }
void HostBus::SetOthersMuted(bool muted) { Switch(OthersMuted(), muted, cmd::Speaker); }
void HostBus::SetSharing(bool sharing) { Switch(Sharing(), sharing, cmd::ShareDesktopToggle); }
void HostBus::SetFullScreen(bool fullScreen) { Switch(FullScreen(), fullScreen, cmd::FullScreen); }

void HostBus::HangUp() {
  if (CallerAllowed()) window_.OnCommand(cmd::HangUp);
}

void HostBus::SendText(const QString& text) {
  if (!CallerAllowed()) return;
  // The limit counts encoded bytes, not characters: 128 letters "é" take 256 bytes and pass, 129
  // do not.
  if (text.isEmpty() || text.toUtf8().size() > kMaxTextBytes)
    return sendErrorReply(QDBusError::InvalidArgs,
                          QStringLiteral("a text is 1 to %1 bytes of UTF-8").arg(kMaxTextBytes));
  if (!window_.SendChatText(text))
    sendErrorReply(QDBusError::Failed, QStringLiteral("the text was not sent: the call is not joined"));
}

void HostBus::SetUserName(uint uid, const QString& name) {
  if (!CallerAllowed()) return;
  // Unlike a text, an empty name is let through.
  if (name.toUtf8().size() > kMaxNameBytes)
    return sendErrorReply(QDBusError::InvalidArgs,
                          QStringLiteral("a name is at most %1 bytes of UTF-8").arg(kMaxNameBytes));
  const std::vector<unsigned int>& present = window_.PresentUsers();
  if (std::find(present.begin(), present.end(), uid) == present.end())
    return sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("user %1 is not in the call").arg(uid));
  window_.SetUserName(uid, name);
}

void HostBus::Raise() {
  if (!CallerAllowed()) return;
  window_.showNormal();
  window_.raise();
  window_.activateWindow();
}
