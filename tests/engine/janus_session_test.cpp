// The signalling session against a scripted server on loopback (no media): what it does with
// messages that are malformed, unexpected or for nobody, and with a connection that closes.
#include "live/signalling/janus_session.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/live_helpers.h"
#include "engine/loopback_websocket.h"
#include "live/loop/control_loop.h"
#include "live/signalling/json_message.h"
#include "support/test_certificate.h"

namespace {

using namespace quelvo;
using testing_support::WaitFor;

// Answers create (session 1), claim (while it holds session 1), attach and keepalive; sends every text
// of `junk` before each answer. Keeps each request as "kind session_id".
class ScriptedServer {
 public:
  // The socket's callback keeps this object's address, so the server must stay where it was built;
  // the tests hold it through a unique_ptr.
  explicit ScriptedServer(std::vector<std::string> junk, GTlsCertificate* certificate = nullptr)
      : junk_(std::move(junk)), socket_([this](const std::string& text) { answer(text); }, certificate) {}
  std::string url() const { return socket_.url(); }
  std::string query() const { return socket_.query(); }
  void close() { socket_.close(); }
  void send(const std::string& text) { socket_.send(text); }
  // From here on a claim gets error 458, even for session 1, while create and attach are answered
  // as before.
  void forgetSession() { holdsSession_ = false; }
  // A copy under the lock, because the test's thread reads the list while answer may be adding to
  // it.
  std::vector<std::string> requests() {
    std::lock_guard lock(mutex_);
    return requests_;
  }

 private:
  void answer(const std::string& text) {
    live::JsonPtr request = live::ParseJson(text.data(), text.size());
    std::string kind = live::JsonString(request.get(), "janus"),
                transaction = live::JsonString(request.get(), "transaction");
    std::int64_t session = live::JsonInt(request.get(), "session_id");
    {
      // Noted before anything is sent, so a test that has seen the effect of an answer also finds
      // its request in the list.
      std::lock_guard lock(mutex_);
      requests_.push_back(kind + " " + std::to_string(session));
    }
    for (const std::string& junk : junk_) socket_.send(junk);
    // Left without its closing brace: each branch that uses it appends the data and closes the
    // object. Transaction "abc" on create becomes
    // {"janus":"success","transaction":"abc","data":{"id":1}}.
    std::string success = R"({"janus":"success","transaction":")" + transaction + R"(")";
    if (kind == "keepalive" || kind == "destroy")
      return socket_.send(R"({"janus":"ack","transaction":")" + transaction + R"("})");
    if (kind == "create") return socket_.send(success + R"(,"data":{"id":1}})");
    // Both conditions count: the server must still hold the session and the claim must name number
    // 1. A claim that passes falls through to the last line and gets the same success answer as an
    // attach.
    if (kind == "claim" && !(holdsSession_ && session == 1))
      return socket_.send(R"({"janus":"error","transaction":")" + transaction +
                          R"(","error":{"code":458,"reason":"No such session"}})");
    // The 2 is what attach reports as the new handle; the tests wait for that number and use it as
    // the sender of events.
    socket_.send(success + R"(,"data":{"id":2}})");
  }

  std::vector<std::string> junk_;
  testing_support::LoopbackWebSocketServer socket_;
  bool holdsSession_ = true;
  std::mutex mutex_;
  std::vector<std::string> requests_;
};

TEST(JanusSessionTest, MalformedAndUnexpectedMessagesAreLoggedAndIgnored) {
  // The process number in the name keeps test processes that run side by side from writing to the
  // same log.
  std::string logPath = testing::TempDir() + "/signalling-" + std::to_string(getpid()) + ".log";
  sdk::EngineLog log;
  log.open(logPath);
  live::ControlLoop loop;
  std::unique_ptr<ScriptedServer> server;
  std::unique_ptr<live::JanusSession> session;
  std::atomic<bool> ready{false}, lost{false};
  std::atomic<std::int64_t> handle{0};
  // Brackets nested 100,000 deep behind what a depth count that knows only JSON's own strings skips:
  // the parser reads single-quoted strings and comments too, and recursion that deep ends the process.
  std::string deep = std::string(100000, '[') + std::string(100000, ']') + "}";
  // Server and session are made on the loop's thread, and the test waits for it, so both pointers
  // are set before anything below uses them.
  loop.runAndWait([&] {
    // The texts go from no JSON at all, through wrong types, an unknown transaction and an unknown
    // sender, to 70,000 unclosed braces. The last three put a lone double quote in a single-quoted
    // string, a block comment and a line comment. A count that takes that quote for the start of a
    // string would skip the brackets after it, while the parser would descend into them.
    server = std::make_unique<ScriptedServer>(std::vector<std::string>{
        "not JSON at all", "[1, 2, 3]", "{}", R"({"janus": 5})", R"({"janus":"success","transaction":"12345"})",
        R"({"janus":"event","sender":999,"plugindata":{"data":{"videoroom":"event","publishers":"many"}}})",
        R"({"janus":"trickle","sender":"not a number"})", std::string(70000, '{'),
        R"({"janus":"success","x":'"',"y":)" + deep, R"({"janus":"success","x":/* " */"y":)" + deep,
        R"({"janus":"success","x":1 // ")"
        "\n"
        R"("y":)" +
            deep});
    session = std::make_unique<live::JanusSession>(loop, log);
    session->open(
        {server->url(), false, "", ""}, [&](bool ok, const std::string&) { ready = ok; }, [&] { lost = true; });
  });
  ASSERT_TRUE(WaitFor([&] { return ready.load(); })) << "the session opens despite the noise";
  // The attach request draws the whole list of junk once more before its answer, so this checks a
  // running session as well as one being opened.
  loop.post([&] { session->attach([&](live::JanusSession::Handle h) { handle = h; }); });
  EXPECT_TRUE(WaitFor([&] { return handle == 2; })) << "and requests still get their answers";
  // Checked before the server closes on purpose, so a loss seen here could come only from the
  // junk.
  EXPECT_FALSE(lost);

  loop.post([&] { server->close(); });
  EXPECT_TRUE(WaitFor([&] { return lost.load(); })) << "a closed connection is reported";
  // Both are taken down on the loop's thread, the session first, and the log is read after that.
  loop.runAndWait([&] {
    session.reset();
    server.reset();
  });
  std::ostringstream text;
  text << std::ifstream(logPath).rdbuf();
  EXPECT_NE(text.str().find("ignored a message that is not a server message"), std::string::npos) << text.str();
  // This is the event from sender 999: well formed, but for a handle that was not attached.
  EXPECT_NE(text.str().find("ignored \"event\" for no known handle"), std::string::npos) << text.str();
}

TEST(JanusSessionTest, ALostConnectionClaimsTheSessionBackAndAnEndedSessionIsEndedAtTheServer) {
  sdk::EngineLog log;
  live::ControlLoop loop;
  std::unique_ptr<ScriptedServer> server;
  std::unique_ptr<live::JanusSession> session;
  std::atomic<int> lost{0}, events{0};
  std::atomic<live::JanusSession::Handle> handle{0};
  std::atomic<bool> ready{false};
  // Guards resumed, which the outcome callback fills on the loop's thread while the test's thread
  // looks at its size.
  std::mutex mutex;
  std::vector<live::JanusSession::Outcome> resumed;
  // Each resume hands over a fresh loss callback that adds to the same counter, so lost gives the
  // total over all connections of the session.
  auto resume = [&] {
    loop.post([&] {
      session->resume(
          [&](live::JanusSession::Outcome outcome) {
            std::lock_guard lock(mutex);
            resumed.push_back(outcome);
          },
          [&] { ++lost; });
    });
  };
  auto resumedCount = [&] {
    std::lock_guard lock(mutex);
    return resumed.size();
  };
  loop.runAndWait([&] {
    server = std::make_unique<ScriptedServer>(std::vector<std::string>{});
    session = std::make_unique<live::JanusSession>(loop, log);
    session->open(
        {server->url(), false, "", ""}, [&](bool ok, const std::string&) { ready = ok; }, [&] { ++lost; });
  });
  ASSERT_TRUE(WaitFor([&] { return ready.load(); }));
  loop.post([&] {
    session->attach([&](live::JanusSession::Handle h) {
      handle = h;
      // Registered inside the attach callback, where the handle is first known. The close posted
      // below runs on the same loop and so comes after this registration.
      session->onHandleEvents(h, [&](JsonObject*) { ++events; });
    });
  });
  ASSERT_TRUE(WaitFor([&] { return handle == 2; }));

  loop.post([&] { server->close(); });
  // Resume is asked for once the loss has been reported, so that the claim goes out over a new
  // connection and not the closing one.
  ASSERT_TRUE(WaitFor([&] { return lost == 1; }));
  resume();
  ASSERT_TRUE(WaitFor([&] { return resumedCount() == 1; }));
  EXPECT_EQ(resumed[0], live::JanusSession::Outcome::Ready);
  EXPECT_EQ(server->requests().back(), "claim 1") << "the new connection claims the session it had";
  // Sender 2 is the handle attached before the loss. It is not attached again, so the event
  // arrives only if the session kept its registration through the claim.
  loop.post([&] { server->send(R"({"janus":"event","sender":2})"); });
  EXPECT_TRUE(WaitFor([&] { return events == 1; })) << "the handles' events still reach them";

  // Both happen in one task on the loop, so the session is already forgotten when the next claim
  // arrives.
  loop.post([&] {
    server->forgetSession();
    server->close();
  });
  ASSERT_TRUE(WaitFor([&] { return lost == 2; }));
  resume();
  ASSERT_TRUE(WaitFor([&] { return resumedCount() == 2; }));
  EXPECT_EQ(resumed[1], live::JanusSession::Outcome::Refused) << "a session the server no longer holds";
  EXPECT_EQ(lost, 2) << "a claim refused is no loss of an open session";

  loop.runAndWait([&] {
    // The refused session is replaced by a new one, which has to start with create instead of
    // claim.
    session = std::make_unique<live::JanusSession>(loop, log);
    session->open(
        {server->url(), false, "", ""}, [&](bool ok, const std::string&) { ready = ok; }, [] {});
  });
  // A create request names no session yet, so it is listed with number 0.
  ASSERT_TRUE(WaitFor([&] { return server->requests().back() == "create 0"; }));
  ASSERT_TRUE(WaitFor([&] { return ready.load(); }));
  // The server stays up while the session ends, since the destroy request has to reach it; it is
  // taken down after that request has been seen.
  loop.runAndWait([&] { session.reset(); });
  EXPECT_TRUE(WaitFor([&] { return server->requests().back() == "destroy 1"; }))
      << "a session that ends tells the server, which takes its handles out of their rooms at once";
  loop.runAndWait([&] { server.reset(); });
}

// A list of addresses whose first takes no connection: the next one is used, and again when the
// connection is lost; each connection asks for the room (room=) in its address.
TEST(JanusSessionTest, AListOfAddressesIsTriedInOrderAndEachConnectionAsksForTheRoom) {
  sdk::EngineLog log;
  live::ControlLoop loop;
  std::unique_ptr<ScriptedServer> server;
  std::unique_ptr<live::JanusSession> session;
  std::atomic<bool> ready{false};
  // Minus one stands for no outcome yet; the outcome is stored as its enum number, and the waits
  // below look for zero or more.
  std::atomic<int> lost{0}, resumed{-1};
  loop.runAndWait([&] {
    server = std::make_unique<ScriptedServer>(std::vector<std::string>{});
    session = std::make_unique<live::JanusSession>(loop, log);
    // Nothing listens on port 9: that connection fails at once.
    session->open(
        {"ws://127.0.0.1:9/, " + server->url() + "?channel=old&room=other", false, "", "qv-0123456789abcdef"},
        [&](bool ok, const std::string&) { ready = ok; }, [&] { ++lost; });
  });
  ASSERT_TRUE(WaitFor([&] { return ready.load(); })) << "the second address was not tried";
  // Only the room value is replaced: "channel=old&room=other" becomes
  // "channel=old&room=qv-0123456789abcdef", with the other parameter and the order kept.
  EXPECT_EQ(server->query(), "channel=old&room=qv-0123456789abcdef") << "the room asked for, in place of the old";

  loop.post([&] { server->close(); });
  ASSERT_TRUE(WaitFor([&] { return lost == 1; }));
  loop.post([&] {
    session->resume([&](live::JanusSession::Outcome outcome) { resumed = static_cast<int>(outcome); }, [&] { ++lost; });
  });
  ASSERT_TRUE(WaitFor([&] { return resumed >= 0; }));
  EXPECT_EQ(resumed, static_cast<int>(live::JanusSession::Outcome::Ready)) << "back through the same list";
  EXPECT_EQ(server->requests().back(), "claim 1");
  EXPECT_EQ(server->query(), "channel=old&room=qv-0123456789abcdef");
  loop.runAndWait([&] {
    session.reset();
    server.reset();
  });
}

// A server port that takes connections and never answers: what a connection begun in a network
// outage meets, in effect, until TCP tries again.
class SilentPort {
 public:
  // port 0: any free one.
  explicit SilentPort(int port) : socket_(::socket(AF_INET, SOCK_STREAM, 0)) {
    int on = 1;
    // Lets the port be bound again although connections of an earlier server on it may still be
    // winding down, as happens when a test takes over the port of a closed server.
    setsockopt(socket_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // There is no accept call: the system completes connections into the queue of 8 by itself, so
    // a client gets connected but nothing reads its request. A constructor cannot return a
    // failure, so tests check listening() first.
    listening_ = bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && listen(socket_, 8) == 0;
  }
  ~SilentPort() { ::close(socket_); }
  // The destructor closes the descriptor, so a copy would close it a second time.
  SilentPort(const SilentPort&) = delete;
  SilentPort& operator=(const SilentPort&) = delete;
  bool listening() const { return listening_; }
  // Asks the system for the bound port, which is how a caller that passed 0 learns the number
  // chosen.
  int port() const {
    sockaddr_in address{};
    socklen_t size = sizeof address;
    getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &size);
    return ntohs(address.sin_port);
  }

 private:
  int socket_;
  bool listening_ = false;
};

TEST(JanusSessionTest, AClaimThatIsNotThroughInTimeIsGivenUp) {
  sdk::EngineLog log;
  live::ControlLoop loop;
  std::unique_ptr<ScriptedServer> server;
  std::unique_ptr<live::JanusSession> session;
  std::atomic<bool> ready{false}, lost{false};
  std::atomic<int> outcome{-1};
  loop.runAndWait([&] {
    server = std::make_unique<ScriptedServer>(std::vector<std::string>{});
    session = std::make_unique<live::JanusSession>(loop, log);
    session->open(
        {server->url(), false, "", ""}, [&](bool ok, const std::string&) { ready = ok; }, [&] { lost = true; });
  });
  ASSERT_TRUE(WaitFor([&] { return ready.load(); }));
  std::string url = server->url();
  int port = std::stoi(url.substr(url.rfind(':') + 1));
  // The server goes first, which both breaks the session's connection and frees the port for the
  // silent one.
  loop.runAndWait([&] { server.reset(); });
  ASSERT_TRUE(WaitFor([&] { return lost.load(); }));

  SilentPort silent(port);
  ASSERT_TRUE(silent.listening()) << "port " << port << " was taken meanwhile";
  // Taken before the resume is posted, so the measured time cannot come out shorter than the
  // attempt itself.
  auto started = std::chrono::steady_clock::now();
  loop.post(
      [&] { session->resume([&](live::JanusSession::Outcome told) { outcome = static_cast<int>(told); }, [] {}); });
  // The 15 seconds are the test's own limit, well above the 4 that the attempt must last at least,
  // so a give-up in between passes.
  EXPECT_TRUE(WaitFor([&] { return outcome >= 0; }, 15000)) << "the attempt waits for ever";
  EXPECT_EQ(outcome, static_cast<int>(live::JanusSession::Outcome::Unreachable));
  // The lower bound tells a timeout from a connection refused outright, which would end almost at
  // once.
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::seconds(4))
      << "a connection that is slow to come through has its time";
  loop.runAndWait([&] { session.reset(); });
}

// Opens a session as the settings say; what ready told within waitMs: "ready", or why not.
std::string Open(const live::SignallingSettings& settings, GTlsCertificate* certificate = nullptr, int waitMs = 5000) {
  sdk::EngineLog log;
  live::ControlLoop loop;
  std::unique_ptr<ScriptedServer> server;
  std::unique_ptr<live::JanusSession> session;
  std::mutex mutex;
  std::string told;
  loop.runAndWait([&] {
    server = std::make_unique<ScriptedServer>(std::vector<std::string>{}, certificate);
    live::SignallingSettings to = settings;
    // An empty address stands for the server started here, whose port is not known until it runs.
    // With any other address that server runs but is not contacted through the settings.
    if (to.url.empty()) to.url = server->url();
    session = std::make_unique<live::JanusSession>(loop, log);
    session->open(
        to,
        [&](bool ok, const std::string& why) {
          std::lock_guard lock(mutex);
          told = ok ? "ready" : why;
        },
        [] {});
  });
  // The result of the wait is not used: if nothing was told in time, told stays empty, and callers
  // read the empty string as no answer.
  WaitFor(
      [&] {
        std::lock_guard lock(mutex);
        return !told.empty();
      },
      waitMs);
  // The session ends before the function returns, because its callback refers to the local mutex
  // and string.
  loop.runAndWait([&] {
    session.reset();
    server.reset();
  });
  std::lock_guard lock(mutex);
  return told;
}

TEST(JanusSessionTest, PlainConnectionsLeaveThisMachineOnlyWhenTheUserAcceptsIt) {
  // Inside the test's private network namespace 10.201.0.1 is another address than loopback, and
  // nothing listens on port 9: a connection that is tried fails at once.
  const std::pair<live::SignallingSettings, const char*> cases[] = {
      {{"ws://10.201.0.1:9/", false, "", ""}, "use wss://"},
      {{"ws://10.201.0.1:9/", true, "", ""}, "cannot connect"},
      {{"ws://127.0.0.1:9/", false, "", ""}, "cannot connect"},
      {{"ws://localhost:9/", false, "", ""}, "cannot connect"},
      {{"http://127.0.0.1:9/", false, "", ""}, "not a WebSocket URL"},
      {{"no address", false, "", ""}, "not a WebSocket URL"},
      // Names that only look local may resolve anywhere.
      {{"ws://127.example.invalid:9/", false, "", ""}, "use wss://"},
      {{"ws://localhost.example.invalid:9/", false, "", ""}, "use wss://"},
      {{"ws://127.0.0.2:9/", false, "", ""}, "cannot connect"},
      {{"ws://[::1]:9/", false, "", ""}, "cannot connect"},
      // A list: every address may be used, and each was tried.
      {{"ws://127.0.0.1:9/, ws://10.201.0.1:9/", false, "", ""}, "use wss://"},
      {{"ws://127.0.0.1:9/,ws://127.0.0.2:9/", false, "", ""}, "at every address"},
      {{" , ", false, "", ""}, "no channel server address"},
  };
  for (const auto& [settings, says] : cases)
    EXPECT_NE(Open(settings).find(says), std::string::npos)
        << settings.url << (settings.unencryptedAccepted ? " (accepted)" : "") << ": " << Open(settings);
}

TEST(JanusSessionTest, AServerThatTakesTheConnectionAndNeverAnswersFailsTheJoin) {
  SilentPort silent(0);
  ASSERT_TRUE(silent.listening());
  auto started = std::chrono::steady_clock::now();
  // The 20 seconds must outlast the session's own time limit; otherwise the result would be empty
  // instead of the reason looked for.
  std::string told = Open({"ws://127.0.0.1:" + std::to_string(silent.port()) + "/", false, "", ""}, nullptr, 20000);
  EXPECT_NE(told.find("did not answer"), std::string::npos) << (told.empty() ? "the join waits for ever" : told);
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::seconds(9))
      << "a connection that is slow to come through has its time";
}

TEST(JanusSessionTest, AnEncryptedServerMustShowACertificateAnAuthorityVouchesFor) {
#if defined(__SANITIZE_ADDRESS__)
  // The leak check at exit walks every thread's thread-local storage and crashes on what GnuTLS (loaded
  // by GIO as a module) keeps there.
  GTEST_SKIP() << "the leak check cannot scan GnuTLS's threads";
#endif
  // A certificate for 127.0.0.1 that no authority vouches for, made for this run.
  testing_support::TestCertificate made;
  ASSERT_TRUE(made.made());
  GError* error = nullptr;
  // On failure this returns null and fills error, which is why the next check can print its
  // message.
  GTlsCertificate* certificate = g_tls_certificate_new_from_files(made.authority().c_str(), made.key().c_str(), &error);
  ASSERT_TRUE(certificate) << error->message;
  // The empty address makes Open use its own server with this certificate, so the three calls
  // differ only in the authority named: none, the right one, and a file that does not exist.
  EXPECT_NE(Open({"", false, "", ""}, certificate).find("certificate"), std::string::npos)
      << "the system vouches for nothing here";
  EXPECT_EQ(Open({"", false, made.authority(), ""}, certificate), "ready") << "the named authority vouches";
  // An authority file that cannot be read must fail the opening with that reason, not fall back to
  // the system's authorities.
  EXPECT_NE(Open({"", false, made.authority() + ".missing", ""}, certificate).find("cannot be read"),
            std::string::npos);
  g_object_unref(certificate);
}

TEST(JanusSessionTest, AMessageOverAMegabyteEndsTheConnection) {
  sdk::EngineLog log;
  live::ControlLoop loop;
  std::unique_ptr<ScriptedServer> server;
  std::unique_ptr<live::JanusSession> session;
  std::atomic<bool> answered{false}, ready{false};
  loop.runAndWait([&] {
    // 2 << 20 is 2,097,152 characters, about twice the limit. The text is valid JSON, so its size
    // is the only thing to object to, and as junk it arrives ahead of the answer to create.
    std::string huge = R"({"janus":"event","padding":")" + std::string(2 << 20, 'x') + R"("})";
    server = std::make_unique<ScriptedServer>(std::vector<std::string>{huge});
    session = std::make_unique<live::JanusSession>(loop, log);
    session->open(
        {server->url(), false, "", ""},
        [&](bool ok, const std::string&) {
          // Stored before answered, so once the test sees answered set, ready already has its
          // final value.
          ready = ok;
          answered = true;
        },
        [] {});
  });
  // Waits for answered because ready starts out false: checking it alone would pass before the
  // session had decided anything.
  EXPECT_TRUE(WaitFor([&] { return answered.load(); }));
  EXPECT_FALSE(ready) << "the session is refused rather than read from a message of any size";
  loop.runAndWait([&] {
    session.reset();
    server.reset();
  });
}

}  // namespace
