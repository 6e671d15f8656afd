// The call window's control and events for the host program, on the user's session bus. The window
// owns org.quelvo.Video.instance<PID> (the host that started it knows the name) and exports
// /org/quelvo/Video with the interface org.quelvo.Video.Call1: methods that go through the same
// commands as the toolbar's buttons, read-only properties that follow what the window shows (with
// PropertiesChanged on every change), and signals for users, texts, errors and the end. Only callers
// of this process's own user id are served. It also keeps one window per channel and user: a name
// for the pair that a second launch finds taken.
#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include "callwindow/call_observer.h"
#include "callwindow/video_dlg.h"

class HostBus : public QObject, public QDBusContext, public CallObserver {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.quelvo.Video.Call1")
  Q_PROPERTY(QString Channel READ Channel)
  Q_PROPERTY(uint Uid READ Uid)
  Q_PROPERTY(QString State READ State)
  Q_PROPERTY(QList<uint> Users READ Users)
  Q_PROPERTY(bool MicrophoneMuted READ MicrophoneMuted)
  Q_PROPERTY(bool CameraMuted READ CameraMuted)
  Q_PROPERTY(bool OthersMuted READ OthersMuted)
  Q_PROPERTY(bool Sharing READ Sharing)
  Q_PROPERTY(bool FullScreen READ FullScreen)

 public:
  static constexpr int kMaxTextBytes = 256;
  static constexpr int kMaxNameBytes = 64;

  HostBus(CVideoDlg& window, QString channel, unsigned int uid);
  ~HostBus() override;
  // Claims the bus names and exports the interface. False when a window of the same channel and
  // user already runs: that one has been asked to raise itself. Without a session bus the window
  // works as before (said once on stderr) and this answers true.
  bool Start();

  QString Channel() const { return channel_; }
  uint Uid() const { return uid_; }
  QString State() const;
  QList<uint> Users() const;
  bool MicrophoneMuted() const;
  bool CameraMuted() const;
  bool OthersMuted() const;
  bool Sharing() const;
  bool FullScreen() const;

  // CallObserver
  void CallChanged() override;
  void OnUserJoined(unsigned int uid) override { emit UserJoined(uid); }
  void OnUserLeft(unsigned int uid) override { emit UserLeft(uid); }
  void OnTextReceived(unsigned int uid, const QString& text) override { emit TextReceived(uid, text); }
  void OnError(int code, const QString& message) override { emit Error(code, message); }
  void OnEnded(const QString& reason) override { emit Ended(reason); }

 public slots:
  void SetMicrophoneMuted(bool muted);
  void SetCameraMuted(bool muted);
  void SetOthersMuted(bool muted);
  void SetSharing(bool sharing);
  void SetFullScreen(bool fullScreen);
  void HangUp();
  void SendText(const QString& text);
  void SetUserName(uint uid, const QString& name);
  void Raise();

 signals:
  void UserJoined(uint uid);
  void UserLeft(uint uid);
  void TextReceived(uint uid, const QString& text);
  void Error(int code, const QString& message);
  void Ended(const QString& reason);

 private:
  // False (with an error reply) for a caller of another user id.
  bool CallerAllowed();
  // Runs the toolbar command when the switch is not already as wanted.
  void Switch(bool now, bool wanted, platform::UINT command);
  QVariantMap Properties() const;

  CVideoDlg& window_;
  QString channel_;
  unsigned int uid_;
  QDBusConnection bus_;
  bool exported_ = false;
  QVariantMap told_;  // the properties as last told
};
