// The signalling session against a scripted server on loopback (no media): what it does with
// messages that are malformed, unexpected or for nobody, and with a connection that closes.
#include "live/signalling/janus_session.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/live_helpers.h"
#include "engine/loopback_websocket.h"
#include "live/control_loop.h"
#include "live/signalling/json_message.h"

namespace {

using namespace quelvo;
using testing_support::WaitFor;

// Answers create, attach and keepalive; sends every text of `junk` before each answer.
class ScriptedServer {
 public:
  explicit ScriptedServer(std::vector<std::string> junk)
      : junk_(std::move(junk)), socket_([this](const std::string& text) { answer(text); }) {}
  std::string url() const { return socket_.url(); }
  void close() { socket_.close(); }

 private:
  void answer(const std::string& text) {
    live::JsonPtr request = live::ParseJson(text.data(), text.size());
    std::string kind = live::JsonString(request.get(), "janus"),
                transaction = live::JsonString(request.get(), "transaction");
    for (const std::string& junk : junk_) socket_.send(junk);
    socket_.send(kind == "keepalive" ? R"({"janus":"ack","transaction":")" + transaction + R"("})"
                 : kind == "create"  ? R"({"janus":"success","transaction":")" + transaction + R"(","data":{"id":1}})"
                                     : R"({"janus":"success","transaction":")" + transaction + R"(","data":{"id":2}})");
  }

  std::vector<std::string> junk_;
  testing_support::LoopbackWebSocketServer socket_;
};

TEST(JanusSessionTest, MalformedAndUnexpectedMessagesAreLoggedAndIgnored) {
  std::string logPath = testing::TempDir() + "/signalling-" + std::to_string(getpid()) + ".log";
  sdk::EngineLog log;
  log.open(logPath);
  live::ControlLoop loop;
  std::unique_ptr<ScriptedServer> server;
  std::unique_ptr<live::JanusSession> session;
  std::atomic<bool> ready{false}, lost{false};
  std::atomic<std::int64_t> handle{0};
  loop.runAndWait([&] {
    server = std::make_unique<ScriptedServer>(std::vector<std::string>{
        "not JSON at all", "[1, 2, 3]", "{}", R"({"janus": 5})", R"({"janus":"success","transaction":"12345"})",
        R"({"janus":"event","sender":999,"plugindata":{"data":{"videoroom":"event","publishers":"many"}}})",
        R"({"janus":"trickle","sender":"not a number"})", std::string(70000, '{')});
    session = std::make_unique<live::JanusSession>(loop, log);
    session->open(
        server->url(), [&](bool ok, const std::string&) { ready = ok; }, [&] { lost = true; });
  });
  ASSERT_TRUE(WaitFor([&] { return ready.load(); })) << "the session opens despite the noise";
  loop.post([&] { session->attach([&](live::JanusSession::Handle h) { handle = h; }); });
  EXPECT_TRUE(WaitFor([&] { return handle == 2; })) << "and requests still get their answers";
  EXPECT_FALSE(lost);

  loop.post([&] { server->close(); });
  EXPECT_TRUE(WaitFor([&] { return lost.load(); })) << "a closed connection is reported";
  loop.runAndWait([&] {
    session.reset();
    server.reset();
  });
  std::ostringstream text;
  text << std::ifstream(logPath).rdbuf();
  EXPECT_NE(text.str().find("ignored a message that is not a server message"), std::string::npos) << text.str();
  EXPECT_NE(text.str().find("ignored \"event\" for no known handle"), std::string::npos) << text.str();
}

}  // namespace
