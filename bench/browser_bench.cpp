// Our video beside a browser's, under random packet loss, as an engine and as a browser receive them.
// In one call through a local channel server: two engines (201 sends, 202 receives; the stamped
// synthetic camera at 640 x 480, 15 fps), a browser page that sends a stamped 640 x 480 canvas at
// 15 fps, and a browser page that receives (headless Chromium on the web page, web/). For each loss
// rate (default 0, 2, 5 and 10 %) every UDP packet in the namespace is dropped with that probability,
// for 20 s. Prints, per receiver and sender: frozen time (a gap between shown pictures over
// max(3 x the mean interval, mean + 150 ms)), pictures shown per second, glass-to-glass, and the
// video bit rate of each sender as the receiving browser got it. Runs as root inside a private
// network namespace:
//   server/netns build/bench/browser_bench [percent...]
// Each engine's log goes to browser_bench-<uid>.log in the current folder.
#include <json-glib/json-glib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "link_round_trip.h"
#include "live/signalling/room_json.h"
#include "local_server.h"
#include "measure.h"
#include "stamp.h"
#include "stamped_pair.h"
#include "support/browser_page.h"

namespace {

using namespace quelvo;
using testing_support::BrowserPage;

constexpr int kSeconds = 20;

std::string FileText(const std::string& path) {
  std::ostringstream text;
  text << std::ifstream(path).rdbuf();
  return text.str();
}

// A browser in the call on the web page, with the stamps' script in it; sends the stamped canvas as
// its camera, or reads the stamps of what it shows.
class BrowserUser {
 public:
  BrowserUser(const std::string& serverUrl, const char* name, bool sendsStamps)
      : page_("file://" QUELVO_WEB_DIR "/index.html?server=" + serverUrl) {
    if (!page_.connected() || !page_.waitFor("document.readyState === 'complete' && typeof Janus === 'function'", 30))
      return;
    page_.evaluate("(() => {" + FileText(QUELVO_BENCH_DIR "/browser/stamps.js") + "\nreturn 1; })()");
    // The page's clock against ours, to within half a round trip of the DevTools protocol.
    std::int64_t before = sdk::SteadyMicroseconds();
    std::string pageNow = page_.evaluate("performance.now()");
    std::int64_t after = sdk::SteadyMicroseconds();
    char* end = nullptr;
    double pageMs = std::strtod(pageNow.c_str(), &end);
    if (pageNow.empty() || *end != '\0') return;  // no clock to stamp by: the page counts as not joined
    page_.evaluate("QuelvoStamps.setOffset(" +
                   std::to_string((before + after) / 2 - static_cast<std::int64_t>(pageMs * 1000)) + ")");
    page_.evaluate(sendsStamps ? "QuelvoStamps.sendStamped()" : "QuelvoStamps.watch()");
    page_.evaluate(std::string("(() => { document.getElementById('channel').value = 'browsers';"
                               " document.getElementById('app-id').value = 'bench-app';"
                               " document.getElementById('name').value = '") +
                   name + "'; document.getElementById('join-form').requestSubmit(); })()");
    joined_ = page_.waitFor("window.quelvoCall.joined", 30);
  }
  bool joined() const { return joined_; }
  BrowserPage& page() { return page_; }

  // The video bytes the page received so far, per remote id.
  std::map<std::string, double> videoBytes() {
    std::map<std::string, double> bytes;
    forEachMember("QuelvoStamps.videoBytes()",
                  [&](const char* id, JsonNode* value) { bytes[id] = json_node_get_double(value); });
    return bytes;
  }
  std::string id() { return page_.evaluate("window.quelvoCall.ownId"); }

  // What the page showed since start, per remote id.
  std::map<std::string, std::vector<bench::Stamper::Shown>> stop() {
    std::map<std::string, std::vector<bench::Stamper::Shown>> shown;
    forEachMember("QuelvoStamps.stop()", [&](const char* id, JsonNode* value) {
      JsonArray* pictures = json_node_get_array(value);
      for (guint i = 0; pictures && i < json_array_get_length(pictures); ++i) {
        JsonArray* picture = json_array_get_array_element(pictures, i);
        shown[id].push_back({static_cast<std::int64_t>(json_array_get_double_element(picture, 0)),
                             json_array_get_double_element(picture, 1)});
      }
    });
    return shown;
  }

 private:
  // Calls each(name, value) for every member of the JSON object that expression gives as text.
  template <typename Each>
  void forEachMember(const std::string& expression, Each each) {
    g_autoptr(JsonParser) parser = json_parser_new();
    std::string text = page_.evaluate(expression);
    if (!json_parser_load_from_data(parser, text.c_str(), -1, nullptr) ||
        !JSON_NODE_HOLDS_OBJECT(json_parser_get_root(parser)))
      return;
    JsonObject* object = json_node_get_object(json_parser_get_root(parser));
    g_autoptr(GList) names = json_object_get_members(object);
    for (GList* name = names; name; name = name->next) {
      auto* id = static_cast<const char*>(name->data);
      each(id, json_object_get_member(object, id));
    }
  }

  BrowserPage page_;
  bool joined_ = false;
};

void Print(const char* receiver, const char* sender, const std::vector<bench::Stamper::Shown>& shown,
           std::int64_t startUs, std::int64_t endUs) {
  bench::Figures figures = bench::Summarise(shown, startUs, endUs);
  std::printf("  %-8s receives %-8s frozen %4.1f s, %4.1f shown/s, glass-to-glass median %5.0f ms, p99 %5.0f ms\n",
              receiver, sender, figures.frozenSeconds, figures.shownPerSecond,
              bench::Percentile(figures.agesUs, 0.5) / 1000, bench::Percentile(figures.agesUs, 0.99) / 1000);
}

}  // namespace

int main(int argc, char** argv) {
  if (!bench::PrepareCallBenchmark()) {
    std::fprintf(stderr, "browser_bench: run it as root inside a private network namespace: server/netns %s\n",
                 argv[0]);
    return 2;
  }
  if (std::system("command -v chromium >/dev/null") != 0 || !bench::DropUdp(0)) {
    std::fprintf(stderr, "browser_bench: chromium and iptables are needed (scripts/setup installs them)\n");
    return 2;
  }
  std::vector<double> rates;
  for (int i = 1; i < argc; ++i) rates.push_back(std::atof(argv[i]));
  if (rates.empty()) rates = {0, 2, 5, 10};

  auto delay = bench::HoldLinks("browser_bench");
  if (!delay) return 2;
  bench::LocalServer server;
  if (!server.start()) return 1;
  bench::Stamper stamper;
  bench::DecodedCount decoded;
  bench::StampedPair pair("browsers", stamper, decoded, {}, "browser_bench");
  BrowserUser sender(server.url(), "sender", true), receiver(server.url(), "receiver", false);
  if (!sender.joined() || !receiver.joined()) {
    std::printf("a browser did not join: %s\n", (sender.joined() ? receiver : sender).page().log().c_str());
    return 1;
  }
  std::string browserId = sender.id();
  rtc::uid_t browserUid = live::UidForParticipantId(browserId);
  pair.show(browserUid);
  std::string ours = std::to_string(bench::StampedPair::kFirst);
  if (!receiver.page().waitFor("Object.keys(window.quelvoCall.remotes).length >= 3", 60) ||
      !bench::WaitUntil([&] { return decoded.count >= 4; }, 60)) {
    std::printf("the users never saw each other\n");
    return 1;
  }

  for (double rate : rates) {
    if (!bench::DropUdp(rate)) return 1;
    std::this_thread::sleep_for(std::chrono::seconds(2));  // the receivers adapt
    std::int64_t startUs = sdk::SteadyMicroseconds();
    stamper.start();
    receiver.page().evaluate("QuelvoStamps.start()");
    auto bytesBefore = receiver.videoBytes();
    std::this_thread::sleep_for(std::chrono::seconds(kSeconds));
    auto engineShown = stamper.stop();
    auto browserShown = receiver.stop();
    std::int64_t endUs = sdk::SteadyMicroseconds();
    auto bytesAfter = receiver.videoBytes();
    auto kbps = [&](const std::string& id) {
      return (bytesAfter[id] - bytesBefore[id]) * 8 / 1000 / (static_cast<double>(endUs - startUs) / 1e6);
    };
    std::printf("%.1f %% loss, %d s:\n", rate, kSeconds);
    Print("engine", "ours", engineShown[bench::StampedPair::kFirst], startUs, endUs);
    Print("engine", "browser", engineShown[browserUid], startUs, endUs);
    Print("browser", "ours", browserShown[ours], startUs, endUs);
    Print("browser", "browser", browserShown[browserId], startUs, endUs);
    std::printf("  video as the browser received it: ours %.0f kbit/s, the browser's %.0f kbit/s\n", kbps(ours),
                kbps(browserId));
    std::fflush(stdout);
  }
  bench::DropUdp(0);
  return 0;
}
