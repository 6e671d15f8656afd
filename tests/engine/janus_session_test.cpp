// The signalling session against a scripted server on loopback (no media): what it does with
// messages that are malformed, unexpected or for nobody, and with a connection that closes.
#include "live/signalling/janus_session.h"

#include <gtest/gtest.h>
#include <libsoup/soup.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/live_helpers.h"
#include "live/control_loop.h"
#include "live/signalling/json_message.h"

namespace {

using namespace quelvo;
using testing_support::WaitFor;

// Answers create, attach and keepalive; sends every text of `junk` before each answer.
class ScriptedServer {
 public:
  explicit ScriptedServer(std::vector<std::string> junk) : junk_(std::move(junk)) {
    server_ = soup_server_new(nullptr, nullptr);
    char* protocols[] = {const_cast<char*>("janus-protocol"), nullptr};
    soup_server_add_websocket_handler(server_, nullptr, nullptr, protocols, OnConnection, this, nullptr);
    soup_server_listen_local(server_, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, nullptr);
    GSList* uris = soup_server_get_uris(server_);
    port_ = uris ? g_uri_get_port(static_cast<GUri*>(uris->data)) : 0;
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
  }
  ~ScriptedServer() {
    if (connection_) g_object_unref(connection_);
    g_object_unref(server_);
  }
  std::string url() const { return "ws://127.0.0.1:" + std::to_string(port_) + "/"; }
  void close() { soup_websocket_connection_close(connection_, SOUP_WEBSOCKET_CLOSE_GOING_AWAY, nullptr); }

 private:
  static void OnConnection(SoupServer*, SoupServerMessage*, const char*, SoupWebsocketConnection* connection,
                           gpointer self) {
    static_cast<ScriptedServer*>(self)->connection_ = SOUP_WEBSOCKET_CONNECTION(g_object_ref(connection));
    g_signal_connect(connection, "message", G_CALLBACK(OnMessage), self);
  }
  static void OnMessage(SoupWebsocketConnection* connection, gint, GBytes* bytes, gpointer data) {
    auto* self = static_cast<ScriptedServer*>(data);
    gsize length = 0;
    auto* text = static_cast<const char*>(g_bytes_get_data(bytes, &length));
    live::JsonPtr request = live::ParseJson(text, length);
    std::string kind = live::JsonString(request.get(), "janus"),
                transaction = live::JsonString(request.get(), "transaction");
    for (const std::string& junk : self->junk_) soup_websocket_connection_send_text(connection, junk.c_str());
    std::string answer = kind == "keepalive" ? R"({"janus":"ack","transaction":")" + transaction + R"("})"
                         : kind == "create"
                             ? R"({"janus":"success","transaction":")" + transaction + R"(","data":{"id":1}})"
                             : R"({"janus":"success","transaction":")" + transaction + R"(","data":{"id":2}})";
    soup_websocket_connection_send_text(connection, answer.c_str());
  }

  std::vector<std::string> junk_;
  SoupServer* server_;
  SoupWebsocketConnection* connection_ = nullptr;
  unsigned port_ = 0;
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
