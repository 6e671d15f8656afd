// A WebSocket server on a free loopback port that speaks "janus-protocol", as the channel server does,
// for tests that script the server's side. It keeps the newest connection and hands each of its text
// messages to onMessage, and the query its address asked with. Made, used and destroyed on one thread,
// whose default main context runs it.
// Given a certificate, it speaks TLS (wss://).
#pragma once

#include <libsoup/soup.h>

#include <functional>
#include <string>

namespace testing_support {

class LoopbackWebSocketServer {
 public:
  using MessageHandler = std::function<void(const std::string& text)>;

  explicit LoopbackWebSocketServer(MessageHandler onMessage, GTlsCertificate* certificate = nullptr)
      : onMessage_(std::move(onMessage)),
        server_(soup_server_new("tls-certificate", certificate, nullptr)),
        scheme_(certificate ? "wss" : "ws") {
    char* protocols[] = {const_cast<char*>("janus-protocol"), nullptr};
    soup_server_add_websocket_handler(server_, nullptr, nullptr, protocols, OnConnection, this, nullptr);
    soup_server_listen_local(server_, 0,
                             static_cast<SoupServerListenOptions>(SOUP_SERVER_LISTEN_IPV4_ONLY |
                                                                  (certificate ? SOUP_SERVER_LISTEN_HTTPS : 0)),
                             nullptr);
    GSList* uris = soup_server_get_uris(server_);
    port_ = uris ? g_uri_get_port(static_cast<GUri*>(uris->data)) : 0;
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
  }
  ~LoopbackWebSocketServer() {
    if (connection_) g_object_unref(connection_);
    g_object_unref(server_);
  }
  LoopbackWebSocketServer(const LoopbackWebSocketServer&) = delete;
  LoopbackWebSocketServer& operator=(const LoopbackWebSocketServer&) = delete;

  std::string url() const { return scheme_ + "://127.0.0.1:" + std::to_string(port_) + "/"; }
  // The query of the newest connection's address ("" when it had none).
  std::string query() const { return query_; }
  // To the newest connection; nothing when there is none.
  void send(const std::string& text) {
    if (connection_) soup_websocket_connection_send_text(connection_, text.c_str());
  }
  void close() {
    if (connection_) soup_websocket_connection_close(connection_, SOUP_WEBSOCKET_CLOSE_GOING_AWAY, nullptr);
  }

 private:
  static void OnConnection(SoupServer*, SoupServerMessage* message, const char*, SoupWebsocketConnection* connection,
                           gpointer data) {
    auto* self = static_cast<LoopbackWebSocketServer*>(data);
    const char* query = g_uri_get_query(soup_server_message_get_uri(message));
    self->query_ = query ? query : "";
    if (self->connection_) g_object_unref(self->connection_);
    self->connection_ = SOUP_WEBSOCKET_CONNECTION(g_object_ref(connection));
    g_signal_connect(connection, "message", G_CALLBACK(OnMessage), data);
  }
  static void OnMessage(SoupWebsocketConnection*, gint type, GBytes* bytes, gpointer data) {
    if (type != SOUP_WEBSOCKET_DATA_TEXT) return;
    gsize length = 0;
    auto* text = static_cast<const char*>(g_bytes_get_data(bytes, &length));
    static_cast<LoopbackWebSocketServer*>(data)->onMessage_(std::string(text, length));
  }

  MessageHandler onMessage_;
  SoupServer* server_;
  std::string scheme_;
  SoupWebsocketConnection* connection_ = nullptr;
  std::string query_;
  unsigned port_ = 0;
};

}  // namespace testing_support
