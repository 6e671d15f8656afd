// The window as a host program drives it over a session bus of the test's own (dbus-daemon): the
// program runs on the simulated engine, and the test calls its methods, reads its properties and
// hears its signals as a host would.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryFile>
#include <memory>

#include "support/pump.h"

namespace {

using testing_support::pumpUntil;

// Runs the window program as a child process on a private dbus-daemon and checks it from outside,
// through its bus interface and exit code. The fixture starts the daemon, connects to it and
// writes this scenario to a file; Launch passes the bus address and the file's name to the program
// in its environment. A test then waits for the program's bus name before it makes an interface to
// it. Signals reach Listener only while the test's event loop runs, so checks on a signal still to
// come go through pumpUntil.
const char* kScenario = R"({"events": [
    {"at": 0.2, "type": "join", "uid": 1001},
    {"at": 0.3, "type": "video", "uid": 1001},
    {"at": 0.4, "type": "join", "uid": 1002},
    {"at": 0.8, "type": "message", "uid": 1001, "text": "hello host"},
    {"at": 1.2, "type": "leave", "uid": 1002}]})";

// What the window said on the bus, as the test heard it.
class Listener : public QObject {
  Q_OBJECT
 public:
  // In order of arrival and never cleared: contains() tells that something was heard at some time,
  // not that it came after the latest call.
  QStringList heard;
 public slots:
  void joined(uint uid) { heard << QStringLiteral("joined %1").arg(uid); }
  void left(uint uid) { heard << QStringLiteral("left %1").arg(uid); }
  void text(uint uid, const QString& text) { heard << QStringLiteral("text %1 %2").arg(uid).arg(text); }
  void ended(const QString& reason) { heard << QStringLiteral("ended ") + reason; }
  // One entry for each changed property, with its value as text: a muted microphone gives "changed
  // MicrophoneMuted true". Properties named only as invalidated, in the third argument, are not
  // recorded.
  void changed(const QString&, const QVariantMap& properties, const QStringList&) {
    for (auto it = properties.constBegin(); it != properties.constEnd(); ++it)
      heard << QStringLiteral("changed %1 %2").arg(it.key(), it.value().toString());
  }
};

class HostBusTest : public testing::Test {
 protected:
  void SetUp() override {
    // With --nofork the daemon stays this QProcess's own child, so that TearDown's kill reaches
    // it; --print-address makes it write its address to stdout, read below.
    daemon_.start("dbus-daemon", {"--session", "--nofork", "--print-address"});
    ASSERT_TRUE(daemon_.waitForStarted(10000)) << "no dbus-daemon";
    ASSERT_TRUE(pumpUntil([&] { return daemon_.canReadLine(); }, 10000));
    // Without trimmed() the line's newline would become part of the address, here and in the
    // program's environment.
    address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    bus_ = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address_, "host-bus-test"));
    ASSERT_TRUE(bus_->isConnected()) << address_.toStdString();
    scenario_.open();
    // Flushed because the program reads the file by name while it is still open here; the
    // temporary file goes away with the fixture.
    scenario_.write(kScenario);
    scenario_.flush();
  }
  void TearDown() override {
    // Qt keeps connections by name: left in place, this one would be handed to the next test,
    // whose daemon is another.
    QDBusConnection::disconnectFromBus("host-bus-test");
    daemon_.kill();
    daemon_.waitForFinished();
  }

  // The program in a call of channel "team" as uid 7 (or as given), on this test's bus.
  void Launch(QProcess& program, const QString& uid = "7", const QString& startMuted = QString()) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!startMuted.isEmpty()) environment.insert("QUELVO_START_MUTED", startMuted);
    // Replaces any address inherited from the desktop, so the program meets this test and not the
    // user's own session.
    environment.insert("DBUS_SESSION_BUS_ADDRESS", address_);
    environment.insert("QUELVO_ENGINE", "sim");
    environment.insert("QUELVO_SIM_SCENARIO", scenario_.fileName());
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    program.setProcessEnvironment(environment);
    program.start(QUELVO_EXECUTABLE, {"Team call", "team", uid, "app"});
    ASSERT_TRUE(program.waitForStarted(10000));
  }
  // processId() is 0 when the process is not running, so the name is right only between start and
  // end. A process 4321 gives org.quelvo.Video.instance4321.
  QString NameOf(const QProcess& program) const {
    return QStringLiteral("org.quelvo.Video.instance%1").arg(program.processId());
  }
  // QDBusInterface asks the service for its description when it is made, and property() depends on
  // that: call OnTheBus first.
  std::unique_ptr<QDBusInterface> Window(const QProcess& program) {
    return std::make_unique<QDBusInterface>(NameOf(program), "/org/quelvo/Video", "org.quelvo.Video.Call1", *bus_);
  }
  bool OnTheBus(const QProcess& program) {
    return pumpUntil([&] { return bus_->interface()->isServiceRegistered(NameOf(program)).value(); }, 15000);
  }

  QProcess daemon_;
  QString address_;
  std::unique_ptr<QDBusConnection> bus_;
  QTemporaryFile scenario_;
};

TEST_F(HostBusTest, AHostDrivesTheCallAndHearsWhatHappens) {
  QProcess program;
  QElapsedTimer launched;
  launched.start();
  Launch(program);
  ASSERT_TRUE(OnTheBus(program)) << "the window's name never came on the bus";
  std::printf("the window's name is on the bus %lld ms after the launch\n", static_cast<long long>(launched.elapsed()));
  Listener listener;
  QString name = NameOf(program);
  const char* interface = "org.quelvo.Video.Call1";
  // The bus does not repeat signals for late listeners, so these connections come before anything
  // else is asked of the window.
  bus_->connect(name, "/org/quelvo/Video", interface, "UserJoined", &listener, SLOT(joined(uint)));
  bus_->connect(name, "/org/quelvo/Video", interface, "UserLeft", &listener, SLOT(left(uint)));
  bus_->connect(name, "/org/quelvo/Video", interface, "TextReceived", &listener, SLOT(text(uint, QString)));
  bus_->connect(name, "/org/quelvo/Video", interface, "Ended", &listener, SLOT(ended(QString)));
  bus_->connect(name, "/org/quelvo/Video", "org.freedesktop.DBus.Properties", "PropertiesChanged", &listener,
                SLOT(changed(QString, QVariantMap, QStringList)));
  auto window = Window(program);
  EXPECT_EQ(window->property("Channel").toString(), "team");
  EXPECT_EQ(window->property("Uid").toUInt(), 7u);

  // The leave of 1002 is the scenario's last event, at 1.2, so once it is heard the join and the
  // text before it can be checked without waiting.
  EXPECT_TRUE(pumpUntil([&] { return listener.heard.contains("left 1002"); }, 15000))
      << listener.heard.join(", ").toStdString();
  EXPECT_EQ(window->property("State").toString(), "joined");
  EXPECT_TRUE(listener.heard.contains("joined 1001"));
  EXPECT_TRUE(listener.heard.contains("text 1001 hello host"));
  QDBusMessage users =
      bus_->call(QDBusMessage::createMethodCall(name, "/org/quelvo/Video", "org.freedesktop.DBus.Properties", "Get")
                 << QString(interface) << QString("Users"));
  EXPECT_EQ(qdbus_cast<QList<uint>>(users.arguments().value(0).value<QDBusVariant>().variant()), QList<uint>{1001});

  // Each method as its toolbar button; the property follows and is told.
  EXPECT_EQ(window->call("SetMicrophoneMuted", true).type(), QDBusMessage::ReplyMessage);
  // The call above blocks until the reply, so the property can be read at once; the signal needs
  // the event loop and is waited for.
  EXPECT_TRUE(window->property("MicrophoneMuted").toBool());
  EXPECT_TRUE(pumpUntil([&] { return listener.heard.contains("changed MicrophoneMuted true"); }, 5000));
  window->call("SetMicrophoneMuted", true);
  EXPECT_TRUE(window->property("MicrophoneMuted").toBool()) << "asked twice, muted still";
  for (const char* method : {"SetCameraMuted", "SetOthersMuted", "SetFullScreen", "SetSharing"})
    window->call(method, true);
  EXPECT_TRUE(window->property("CameraMuted").toBool());
  EXPECT_TRUE(window->property("OthersMuted").toBool());
  EXPECT_TRUE(window->property("FullScreen").toBool());
  EXPECT_TRUE(window->property("Sharing").toBool()) << "the desktop is shared";
  window->call("SetSharing", false);
  EXPECT_FALSE(window->property("Sharing").toBool());

  // 1001 is still in the call, and the u suffix sends the number as the unsigned type the method
  // takes.
  EXPECT_EQ(window->call("SetUserName", 1001u, QString::fromUtf8("Ann Lee")).type(), QDBusMessage::ReplyMessage);

  // Bad input gets an error, never a crash.
  EXPECT_EQ(window->call("SetUserName", 4242u, QString("Nobody")).errorName(), "org.freedesktop.DBus.Error.InvalidArgs")
      << "a user not in the call";
  // The user is a valid one here, so the refusal can only be for the name's 65 letters.
  EXPECT_EQ(window->call("SetUserName", 1001u, QString(65, 'n')).errorName(), "org.freedesktop.DBus.Error.InvalidArgs");
  EXPECT_EQ(window->call("SendText", QString(257, 'x')).errorName(), "org.freedesktop.DBus.Error.InvalidArgs");
  EXPECT_EQ(window->call("SendText", QString()).errorName(), "org.freedesktop.DBus.Error.InvalidArgs");
  EXPECT_EQ(window->call("SendText", QString::fromUtf8("Grüße")).type(), QDBusMessage::ReplyMessage);
  EXPECT_EQ(window->call("NoSuchMethod").type(), QDBusMessage::ErrorMessage);

  // A second window of the same channel and user raises this one and ends at once.
  QProcess second;
  // Channel "team" and uid 7 again, by Launch's default; exit code 3 sets this ending apart from
  // an ordinary hang-up's 0.
  Launch(second);
  ASSERT_TRUE(second.waitForFinished(30000));
  EXPECT_EQ(second.exitCode(), 3);
  QProcess otherUser;
  Launch(otherUser, "8");
  EXPECT_TRUE(OnTheBus(otherUser)) << "another user of the channel has a window of its own";
  otherUser.terminate();
  EXPECT_TRUE(otherUser.waitForFinished(30000));

  EXPECT_EQ(window->call("HangUp").type(), QDBusMessage::ReplyMessage);
  ASSERT_TRUE(program.waitForFinished(30000));
  EXPECT_EQ(program.exitCode(), 0) << "hung up by the host";
  // The signal may still be queued on this side when the process has already ended, hence the wait
  // after its exit.
  EXPECT_TRUE(pumpUntil([&] { return listener.heard.contains("ended hang-up"); }, 5000))
      << listener.heard.join(", ").toStdString();
}

TEST_F(HostBusTest, TheHostsStartStateMutesFromTheJoinOn) {
  QProcess program;
  // No mute method is called in this test, so the muted properties below can come only from this
  // start state.
  Launch(program, "9", "microphone, camera");
  ASSERT_TRUE(OnTheBus(program));
  auto window = Window(program);
  EXPECT_TRUE(pumpUntil([&] { return window->property("State").toString() == "joined"; }, 15000));
  EXPECT_TRUE(window->property("MicrophoneMuted").toBool());
  EXPECT_TRUE(window->property("CameraMuted").toBool());
  window->call("HangUp");
  ASSERT_TRUE(program.waitForFinished(30000));
  EXPECT_EQ(program.exitCode(), 0);
}

TEST_F(HostBusTest, WithoutASessionBusTheWindowRunsAndSaysSoOnce) {
  QProcess program;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  // Launch would put in the test's own bus; this address names a socket that does not exist, so
  // connecting fails.
  environment.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
  environment.insert("QUELVO_ENGINE", "sim");
  environment.insert("QT_QPA_PLATFORM", "offscreen");
  program.setProcessEnvironment(environment);
  program.start(QUELVO_EXECUTABLE, {"Team call", "team", "7", "app"});
  ASSERT_TRUE(program.waitForStarted(10000));
  ASSERT_TRUE(pumpUntil([&] { return program.readAllStandardError().contains("no session bus"); }, 15000));
  program.terminate();
  ASSERT_TRUE(program.waitForFinished(30000));
  EXPECT_EQ(program.exitCode(), 0);
}

}  // namespace

// A main of its own, because QProcess and Qt's D-Bus classes need an application object for their
// events. GoogleTest goes first and takes its own flags out of argv.
int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  QCoreApplication application(argc, argv);
  return RUN_ALL_TESTS();
}

#include "host_bus_test.moc"
