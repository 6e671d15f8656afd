// A web page in a headless Chromium (Debian's), driven as a user would drive it: the test reads and
// changes the page through the browser's DevTools protocol (Runtime.evaluate over a WebSocket). The
// browser gets a fake camera and microphone, and ends with the object. Run inside the test's network
// namespace, like everything that calls.
#pragma once

#include <json-glib/json-glib.h>
#include <libsoup/soup.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

class BrowserPage {
 public:
  // trustedKey: the key hash (base64 SHA-256 of the public key) of a server certificate that this
  // browser alone trusts, such as one made for the test; empty: none.
  explicit BrowserPage(const std::string& url, const std::string& trustedKey = "")
      : profile_(NewFolder()), context_(g_main_context_new()) {
    std::fflush(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      setpgid(0, 0);  // its helper processes end with it
      if (!std::freopen((profile_ + "/browser.log").c_str(), "w", stderr)) _exit(127);
      std::vector<std::string> arguments = {"chromium",
                                            "--headless=new",
                                            "--no-sandbox",
                                            "--disable-gpu",
                                            "--no-first-run",
                                            "--use-fake-device-for-media-stream=fps=15",
                                            "--use-fake-ui-for-media-stream",
                                            "--autoplay-policy=no-user-gesture-required",
                                            "--remote-debugging-port=0",
                                            "--user-data-dir=" + profile_};
      if (!trustedKey.empty()) arguments.push_back("--ignore-certificate-errors-spki-list=" + trustedKey);
      arguments.push_back(url);
      std::vector<char*> argv;
      for (std::string& argument : arguments) argv.push_back(argument.data());
      argv.push_back(nullptr);
      execvp("chromium", argv.data());
      _exit(127);
    }
    OwnContext own(context_);
    session_ = soup_session_new();
    connected_ = connect();
  }
  ~BrowserPage() {
    if (socket_) g_object_unref(socket_);
    g_object_unref(session_);
    g_main_context_unref(context_);
    if (pid_ > 0) {
      kill(-pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (!profile_.empty()) std::system(("rm -rf '" + profile_ + "'").c_str());
  }
  BrowserPage(const BrowserPage&) = delete;
  BrowserPage& operator=(const BrowserPage&) = delete;

  // Whether the browser started and its page can be driven.
  bool connected() const { return connected_; }
  // The browser's own log (console messages, errors), for a failing test's message.
  std::string log() const {
    std::ifstream file(profile_ + "/browser.log");
    return std::string(std::istreambuf_iterator<char>(file), {});
  }

  // Evaluates a JavaScript expression in the page (a promise is awaited); its value as a string, or
  // "" when none came within 10 s.
  std::string evaluate(const std::string& expression) {
    if (!connected_) return "";
    OwnContext own(context_);
    int id = ++lastId_;
    JsonBuilder* builder = json_builder_new();
    json_builder_begin_object(builder);
    json_builder_set_member_name(builder, "id");
    json_builder_add_int_value(builder, id);
    json_builder_set_member_name(builder, "method");
    json_builder_add_string_value(builder, "Runtime.evaluate");
    json_builder_set_member_name(builder, "params");
    json_builder_begin_object(builder);
    json_builder_set_member_name(builder, "expression");
    json_builder_add_string_value(builder, ("Promise.resolve(" + expression + ").then(String)").c_str());
    json_builder_set_member_name(builder, "returnByValue");
    json_builder_add_boolean_value(builder, TRUE);
    json_builder_set_member_name(builder, "awaitPromise");
    json_builder_add_boolean_value(builder, TRUE);
    json_builder_end_object(builder);
    json_builder_end_object(builder);
    JsonNode* root = json_builder_get_root(builder);
    gchar* text = json_to_string(root, FALSE);
    json_node_unref(root);
    g_object_unref(builder);
    reply_.clear();
    replied_ = false;
    awaitedId_ = id;
    soup_websocket_connection_send_text(socket_, text);
    g_free(text);
    iterateUntil([&] { return replied_; }, 10);
    return reply_;
  }

  // Evaluates until the expression is true, within seconds.
  bool waitFor(const std::string& condition, int seconds) {
    // The time is checked between evaluations, and a single one may take 10 s: with seconds = 5
    // and a silent browser this returns after about 10 s. Only the string "true" counts, so a
    // condition must yield a boolean; a value such as 1 does not pass.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < until) {
      if (evaluate(condition) == "true") return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

 private:
  // The page's work runs on its own main context, made the thread's default only while it works:
  // pages driven from one thread would otherwise take each other's replies.
  class OwnContext {
   public:
    explicit OwnContext(GMainContext* context) : context_(context) { g_main_context_push_thread_default(context_); }
    ~OwnContext() { g_main_context_pop_thread_default(context_); }
    OwnContext(const OwnContext&) = delete;
    OwnContext& operator=(const OwnContext&) = delete;

   private:
    GMainContext* context_;
  };

  // A browser profile of its own: several pages may run at once.
  static std::string NewFolder() {
    // A writable array, because mkdtemp puts the real name in place of the X's.
    char folder[] = "/tmp/quelvo-browser-XXXXXX";
    return mkdtemp(folder) ? folder : "";
  }

  // Runs the context without blocking and sleeps 5 ms only when nothing was ready, so the deadline
  // holds even if no event ever comes. The final done() also counts a result that arrived in the
  // last round.
  template <typename F>
  bool iterateUntil(F done, int seconds) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done() && std::chrono::steady_clock::now() < until)
      if (!g_main_context_iteration(context_, FALSE)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return done();
  }

  // The DevTools port from the file the browser writes, the page's WebSocket from its list.
  bool connect() {
    std::string port;
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // The file appears once the browser listens, and its first line is the port. Until then the
    // read gives an empty string and is tried again.
    while (port.empty() && std::chrono::steady_clock::now() < until) {
      std::ifstream file(profile_ + "/DevToolsActivePort");
      std::getline(file, port);
      if (port.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (port.empty()) return false;
    SoupMessage* list = soup_message_new("GET", ("http://127.0.0.1:" + port + "/json/list").c_str());
    // Blocks until the answer is there; a null body means the request failed.
    GBytes* body = soup_session_send_and_read(session_, list, nullptr, nullptr);
    g_object_unref(list);
    if (!body) return false;
    std::string pageSocket;
    JsonParser* parser = json_parser_new();
    gsize size = 0;
    const auto* data = static_cast<const gchar*>(g_bytes_get_data(body, &size));
    if (json_parser_load_from_data(parser, data, static_cast<gssize>(size), nullptr) &&
        JSON_NODE_HOLDS_ARRAY(json_parser_get_root(parser))) {
      JsonArray* targets = json_node_get_array(json_parser_get_root(parser));
      // The list can hold targets other than pages. If it names several pages, the last one is
      // taken.
      for (guint i = 0; i < json_array_get_length(targets); ++i) {
        JsonObject* target = json_array_get_object_element(targets, i);
        if (target && g_strcmp0(json_object_get_string_member_with_default(target, "type", ""), "page") == 0)
          pageSocket = json_object_get_string_member_with_default(target, "webSocketDebuggerUrl", "");
      }
    }
    // pageSocket is a copy, so the parser and the body that the strings came from can go now.
    g_object_unref(parser);
    g_bytes_unref(body);
    if (pageSocket.empty()) return false;
    SoupMessage* upgrade = soup_message_new("GET", pageSocket.c_str());
    soup_session_websocket_connect_async(
        session_, upgrade, nullptr, nullptr, G_PRIORITY_DEFAULT, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer self) {
          auto* page = static_cast<BrowserPage*>(self);
          page->socket_ = soup_session_websocket_connect_finish(SOUP_SESSION(source), result, nullptr);
          // Set on failure as well, so a refused connection ends the wait below at once instead of
          // after 30 s.
          page->socketDone_ = true;
          if (page->socket_) g_signal_connect(page->socket_, "message", G_CALLBACK(OnMessage), page);
        },
        this);
    g_object_unref(upgrade);
    iterateUntil([&] { return socketDone_; }, 30);
    return socket_ != nullptr;
  }

  static void OnMessage(SoupWebsocketConnection*, gint, GBytes* message, gpointer self) {
    auto* page = static_cast<BrowserPage*>(self);
    gsize size = 0;
    const auto* data = static_cast<const gchar*>(g_bytes_get_data(message, &size));
    JsonParser* parser = json_parser_new();
    if (json_parser_load_from_data(parser, data, static_cast<gssize>(size), nullptr) &&
        JSON_NODE_HOLDS_OBJECT(json_parser_get_root(parser))) {
      JsonObject* object = json_node_get_object(json_parser_get_root(parser));
      // Events carry no id and count as -1, which never matches, since requests are numbered from
      // 1.
      if (json_object_get_int_member_with_default(object, "id", -1) == page->awaitedId_) {
        // The value sits two levels down, in result.result.value. A reply without it, such as a
        // protocol error, gives "?", which tells it apart from the "" of a timeout.
        JsonObject* result =
            json_object_has_member(object, "result") ? json_object_get_object_member(object, "result") : nullptr;
        JsonObject* value = result && json_object_has_member(result, "result")
                                ? json_object_get_object_member(result, "result")
                                : nullptr;
        page->reply_ = value ? json_object_get_string_member_with_default(value, "value", "?") : "?";
        page->replied_ = true;
      }
    }
    g_object_unref(parser);
  }

  std::string profile_;
  GMainContext* context_;
  SoupSession* session_ = nullptr;
  // Owned; stays null unless the WebSocket was opened, and evaluate() then returns before using
  // it.
  SoupWebsocketConnection* socket_ = nullptr;
  pid_t pid_ = -1;
  bool connected_ = false, socketDone_ = false, replied_ = false;
  int lastId_ = 0, awaitedId_ = 0;
  std::string reply_;
};

}  // namespace testing_support
