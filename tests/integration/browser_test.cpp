// The web page (web/) in a headless Chromium and a live engine in one channel, through a real channel
// server, inside the test's own network namespace: each sees the other's video, and chat goes both
// ways. Times are printed, not asserted.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>

#include "engine/event_log.h"
#include "engine/live_helpers.h"
#include "integration/participant.h"
#include "live/call/channel_room.h"
#include "live/signalling/room_json.h"
#include "support/browser_page.h"
#include "support/live_server_test.h"
#include "support/room_client.h"
#include "support/server_pool.h"

namespace {

using namespace quelvo;
using testing_support::BrowserPage;
using testing_support::Participant;
using Clock = std::chrono::steady_clock;

// Steady clock, so a change of the wall clock cannot distort a span; the double keeps fractions of
// a millisecond that an integer duration_cast would drop.
double MsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Tests on this fixture take the channel server's address from the base's server member; the proxy
// test at the end is a plain TEST because it starts servers of its own.
class BrowserTest : public testing_support::LiveServerTest {
 protected:
  void SetUp() override { LiveServerTest::SetUp(); }
};

// Waits until the page has loaded and can be driven.
void Open(BrowserPage& page) {
  // A failed ASSERT leaves only this helper, not the test that called it, so callers wrap Open in
  // ASSERT_NO_FATAL_FAILURE to stop there as well.
  ASSERT_TRUE(page.connected()) << page.log();
  ASSERT_TRUE(page.waitFor("document.readyState === 'complete' && typeof Janus === 'function'", 30)) << page.log();
}

// As a user would: the form, then Join.
void Join(BrowserPage& page, const std::string& channel, const std::string& name) {
  // Channel and name are pasted unescaped into single-quoted JavaScript strings, so they must hold
  // no quote or backslash. requestSubmit, unlike submit, fires the form's submit event, so the
  // page's own handler runs. The application id has to be the one given to RoomForChannel in these
  // tests, or page and test would mean different rooms.
  page.evaluate("(() => { document.getElementById('channel').value = '" + channel +
                "'; document.getElementById('app-id').value = 'test-app';"
                " document.getElementById('name').value = '" +
                name + "'; document.getElementById('join-form').requestSubmit(); })()");
}

TEST_F(BrowserTest, ThePageAndAnEngineSeeEachOtherAndChat) {
  Participant engine;
  engine.join("web", 81);
  // The engine is in the channel before the page is even opened, so the page meets a participant
  // that is already there.
  ASSERT_TRUE(engine.events.waitFor("join web 81", 1, 30000));

  BrowserPage page("file://" QUELVO_WEB_DIR "/index.html?server=" + server.url());
  ASSERT_NO_FATAL_FAILURE(Open(page));
  // The application id must not travel in the page's address. evaluate hands every result back as
  // text, hence the comparison with "false" and not with a bool.
  EXPECT_EQ(page.evaluate("location.href.includes('test-app')"), "false");

  Clock::time_point joining = Clock::now();
  Join(page, "web", "Ann");
  ASSERT_TRUE(page.waitFor("window.quelvoCall.joined", 30)) << page.evaluate("window.quelvoCall.error") << page.log();
  EXPECT_EQ(page.evaluate("document.getElementById('app-id').value"), "") << "the application id is not kept";
  std::string pageId = page.evaluate("window.quelvoCall.ownId");
  // The page is known by a text id, while the engine's events carry numeric uids; this mapping
  // gives the number under which the engine reports the page.
  std::string pageUid = std::to_string(live::UidForParticipantId(pageId));

  // Until remote 81 exists, the fallback {} makes this undefined > 0, which is false, so the wait
  // goes on where a bare property access would throw.
  EXPECT_TRUE(page.waitFor("(window.quelvoCall.remotes['81'] || {}).firstFrameMs > 0", 60))
      << "the page never showed the engine's video: " << page.evaluate("JSON.stringify(window.quelvoCall)");
  // The space after the uid ends the number: without it, a wait for uid 12 would also match an
  // event for uid 123.
  EXPECT_TRUE(engine.events.waitFor("decoded " + pageUid + " ", 1, 60000))
      << "the engine never decoded the page's video";
  // Read after both waits, so it is an upper bound: if the engine decoded the page's video first,
  // the time spent waiting for the page's side is included. The page's own figure below comes from
  // the page.
  double engineSawPageMs = MsSince(joining);
  std::string pageSawEngineMs = page.evaluate("Math.round(window.quelvoCall.remotes['81'].firstFrameMs)");

  // Chat both ways: the engine's text shows under its uid, the page's under the page's uid.
  Clock::time_point sent = Clock::now();
  ASSERT_EQ(engine.send("hello page"), 0);
  // includes compares whole array entries, so the line must be exactly the uid, a colon and the
  // text.
  EXPECT_TRUE(page.waitFor("window.quelvoCall.lines.includes('81: hello page')", 30))
      << page.evaluate("JSON.stringify(window.quelvoCall.lines)");
  double toPageMs = MsSince(sent);
  sent = Clock::now();
  page.evaluate(
      "(() => { document.getElementById('chat-text').value = 'hello engine';"
      " document.getElementById('chat-form').requestSubmit(); })()");
  EXPECT_TRUE(engine.events.waitFor("stream " + pageUid + " hello engine", 1, 30000))
      << "the page wrote: " << page.evaluate("JSON.stringify(window.quelvoCall.lines)");
  double toEngineMs = MsSince(sent);
  EXPECT_EQ(engine.events.count("streamError"), 0) << "a text to the page is not held for a state it never sends";

  std::printf(
      "browser and engine: the page showed the engine's video %s ms after Join, the engine decoded the page's "
      "%.0f ms after Join; a text engine -> page %.0f ms, page -> engine %.0f ms\n",
      pageSawEngineMs.c_str(), engineSawPageMs, toPageMs, toEngineMs);

  page.evaluate("document.getElementById('hang-up').click()");
  EXPECT_TRUE(engine.events.waitFor("userOffline " + pageUid, 1, 30000)) << "the page's hang-up is seen";
}

// The room exists under the name the page will work out, but was created by a client that does not
// follow the engines' convention. The page has to refuse it and say why, not join it.
TEST_F(BrowserTest, ThePageDoesNotJoinARoomThatSomeoneElseMadeFirst) {
  testing_support::RoomClient squatter(server.url());
  // The name is derived from the same application id and channel that Join types in; with any
  // other pair the page would not run into this room.
  ASSERT_EQ(squatter.create(live::RoomForChannel("test-app", "squatted").room, ""), 0) << "no pin, its own secret";

  BrowserPage page("file://" QUELVO_WEB_DIR "/index.html?server=" + server.url());
  ASSERT_NO_FATAL_FAILURE(Open(page));
  Join(page, "squatted", "");
  EXPECT_TRUE(page.waitFor("window.quelvoCall.error.includes('not made by its users')", 30))
      << page.evaluate("window.quelvoCall.error") << page.log();
  // Checked once the error has appeared, so false means that the join was refused and not that it
  // is still under way.
  EXPECT_EQ(page.evaluate("window.quelvoCall.joined"), "false");
  EXPECT_EQ(page.evaluate("document.getElementById('status').textContent.includes('not made by its users')"), "true")
      << "the user is told";
}

TEST_F(BrowserTest, ALinkNamesItsServerAndAPlainConnectionLeavesThisMachineNever) {
  // The namespace's other address, and a name that only looks local: the room's pin would go out plainly.
  for (const char* server : {"ws://10.201.0.1:8188/", "ws://127.example.invalid:8188/"}) {
    BrowserPage page("file://" QUELVO_WEB_DIR "/index.html?server=" + std::string(server));
    ASSERT_NO_FATAL_FAILURE(Open(page));
    EXPECT_EQ(page.evaluate("document.getElementById('status').textContent.includes('" + std::string(server) + "')"),
              "true")
        << "the link's server is shown before joining";
    Join(page, "web", "Ann");
    EXPECT_TRUE(page.waitFor("window.quelvoCall.error.includes('use wss://')", 30)) << server << page.log();
    // Read after the refusal is shown: janus still being null means that the page stopped before
    // it created a connection object.
    EXPECT_EQ(page.evaluate("janus === null"), "true") << server << ": a connection was made";
  }
}

TEST_F(BrowserTest, TextsFromAnotherPageAreBoundedAndItsNameCannotPassForAUid) {
  BrowserPage victim("file://" QUELVO_WEB_DIR "/index.html?server=" + server.url()),
      attacker("file://" QUELVO_WEB_DIR "/index.html?server=" + server.url());
  ASSERT_NO_FATAL_FAILURE(Open(victim));
  ASSERT_NO_FATAL_FAILURE(Open(attacker));
  Join(victim, "bounded", "Ann");
  ASSERT_TRUE(victim.waitFor("window.quelvoCall.joined", 30))
      << victim.evaluate("document.getElementById('status').textContent") << victim.log();
  Join(attacker, "bounded", "81");  // an engine's uid as its name
  ASSERT_TRUE(attacker.waitFor("window.quelvoCall.joined", 30)) << attacker.log();
  std::string attackerId = attacker.evaluate("window.quelvoCall.ownId");
  // The burst below starts only when video from the other page is arriving here, so that the
  // victim is already receiving from it.
  ASSERT_TRUE(victim.waitFor("(window.quelvoCall.remotes['" + attackerId + "'] || {}).firstFrameMs > 0", 60));
  // A chosen name is shown in curly quotes, which keeps the name 81 apart from the engine uid 81,
  // shown bare.
  EXPECT_EQ(victim.evaluate("window.quelvoCall.remotes['" + attackerId + "'].name"),
            "\u201c"
            "81"
            "\u201d");

  // Past the page's own checks: straight onto its data channel.
  attacker.evaluate(
      "(() => { for (let i = 0; i < 40; ++i) publisher.data({ text: 'x'.repeat(16000) });"
      " for (let i = 0; i < 40; ++i) publisher.data({ text: 'short ' + i });"
      " setTimeout(() => publisher.data({ text: 'last' }), 1500); })()");
  // This text leaves 1.5 s after the burst. Its arrival marks the point where the burst can be
  // counted, and shows that the limit holds back a burst without silencing the sender for good.
  ASSERT_TRUE(
      victim.waitFor("window.quelvoCall.lines.includes('\u201c"
                     "81"
                     "\u201d: last')",
                     30))
      << victim.evaluate("JSON.stringify(window.quelvoCall.lines)");
  // Holds whether the 16,000-character texts are shortened or dropped; what matters is that none
  // is shown at length.
  EXPECT_EQ(victim.evaluate("window.quelvoCall.lines.some((line) => line.length > 300)"), "false");
  int shown = std::stoi(victim.evaluate("window.quelvoCall.lines.filter((line) => line.includes('short')).length"));
  // At least one short text must get through although 40 long ones went before it, and at most
  // half of the 40 may.
  EXPECT_GE(shown, 1);
  EXPECT_LE(shown, 20) << "40 texts sent at once were all shown";
  // An engine with uid 81 would appear as "81: ...", as in the first test; the quoted name must
  // not produce such a line.
  EXPECT_EQ(victim.evaluate("window.quelvoCall.lines.some((line) => line.startsWith('81:'))"), "false");
}

TEST_F(BrowserTest, AParticipantThatFloodsStatesNeitherFloodsTheEventsNorCutsTheSenderForAll) {
  Participant a, b;
  a.join("flood", 81);
  b.join("flood", 82);
  // Both engines decode each other before the flood, so video that could be cut is flowing in both
  // directions.
  ASSERT_TRUE(a.events.waitFor("decoded 82 ", 1, 30000));
  ASSERT_TRUE(b.events.waitFor("decoded 81 ", 1, 30000));
  BrowserPage attacker("file://" QUELVO_WEB_DIR "/index.html?server=" + server.url());
  ASSERT_NO_FATAL_FAILURE(Open(attacker));
  Join(attacker, "flood", "x");
  ASSERT_TRUE(attacker.waitFor("window.quelvoCall.joined", 30)) << attacker.log();
  std::string attackerUid = std::to_string(live::UidForParticipantId(attacker.evaluate("window.quelvoCall.ownId")));
  ASSERT_TRUE(a.events.waitFor("decoded " + attackerUid + " ", 1, 60000)) << "a receives the attacker's data";

  // State messages written by hand onto the page's data channel: 2,000 at once that flip the mute,
  // then four a second for six seconds that tell the worst loss, queue and jitter of both engines.
  attacker.evaluate(
      "(() => {"
      " const state = (flags, uids, figure) => {"
      "   const bytes = [81, 86, 83, 84, 1, flags, 0, uids.length];"
      "   for (const uid of uids) bytes.push(uid >>> 24 & 255, uid >>> 16 & 255, uid >>> 8 & 255, uid & 255);"
      "   for (let f = 0; f < 3; ++f) for (const uid of uids) bytes.push(figure);"
      "   publisher.data({ data: new Uint8Array(bytes).buffer });"
      " };"
      " for (let i = 0; i < 2000; ++i) state(i % 2, [81, 82], 0);"
      " let sent = 0;"
      " const timer = setInterval(() => {"
      "   state(0, [81, 82], 255);"
      "   if (++sent === 24) { clearInterval(timer); window.floodDone = true; }"
      " }, 250);"
      "})()");
  // The timer sets the flag at its 24th tick, 24 x 250 ms = 6 s after it starts. Each message for
  // two uids has 22 bytes: 8 of header, 2 x 4 for the uids with the highest byte first, and 3 x 2
  // figures.
  ASSERT_TRUE(attacker.waitFor("window.floodDone === true", 30));
  // What the last claims could still do shows within two adaptations.
  ASSERT_TRUE(a.events.waitFor("localStats", a.events.count("localStats") + 2, 10000));

  // The flag alternates between 0 and 1, so each of the 2,000 messages asks for a change. The
  // bounds below demand that some become events, but no more than 30.
  int mutes = a.events.count("muteAudio " + attackerUid);
  EXPECT_GE(mutes, 1) << "the states came through";
  EXPECT_LE(mutes, 30) << "each of 2,000 states became an event";
  // Starts far above any real bitrate, so the first match replaces it.
  int lowest = 1 << 30;
  std::regex target(R"(publisher: video at (\d+) kbps.*)");
  // The iterators refer to this string and to the regex while they run, so both are named locals
  // and not temporaries.
  std::string log = a.log(), cuts;
  for (std::sregex_iterator it(log.begin(), log.end(), target), end; it != end; ++it) {
    // Group 1 holds the digits of the rate; the full line goes into cuts, so a failure shows each
    // step the publisher took.
    lowest = std::min(lowest, std::stoi((*it)[1]));
    cuts += (*it)[0].str() + "\n";
  }
  EXPECT_GT(lowest, 300) << "one participant's claims cut the video that the other receives well:\n" << cuts;
}

// Through a proxy in front of three servers: the page asks for its room in the server's address as
// the engines do, so both land on the server of their channel (a connection that asks for none is
// refused there).
TEST(BrowserThroughProxyTest, ThePageAndAnEngineMeetOnTheirChannelsServer) {
  // Without the fixture, the test makes the check for the private namespace itself, before any
  // server is started.
  if (testing_support::JanusServer::IceAddress().empty()) GTEST_SKIP() << "not inside a private network namespace";
  testing_support::ServerPool pool(3, 1);
  ASSERT_TRUE(pool.start()) << "the servers or the proxy did not start";
  // Set before the engine is created, since join passes only a channel and a uid and no address.
  setenv("QUELVO_SERVER", pool.proxy(0).url().c_str(), 1);
  setenv("QUELVO_SERVER_CA", pool.certificate().authority().c_str(), 1);
  Participant engine;
  engine.join("proxied", 82);
  ASSERT_TRUE(engine.events.waitFor("join proxied 82", 1, 30000));

  // The engine gets the certificate's authority through the environment, the browser the hash of
  // its key: two ways to accept the same proxy certificate.
  BrowserPage page("file://" QUELVO_WEB_DIR "/index.html?server=" + pool.proxy(0).url(), pool.certificate().keyHash());
  ASSERT_NO_FATAL_FAILURE(Open(page));
  Join(page, "proxied", "Ann");
  ASSERT_TRUE(page.waitFor("window.quelvoCall.joined", 30)) << page.evaluate("window.quelvoCall.error") << page.log();
  EXPECT_TRUE(page.waitFor("(window.quelvoCall.remotes['82'] || {}).firstFrameMs > 0", 60))
      << "the page never showed the engine's video: " << page.evaluate("JSON.stringify(window.quelvoCall)");
  // Had the page and the engine landed on different servers, two of the three would hold a room of
  // this name.
  EXPECT_EQ(pool.holding(live::RoomForChannel("test-app", "proxied").room).size(), 1u);
  // The environment belongs to the whole process, so the authority is removed for whatever runs
  // next.
  unsetenv("QUELVO_SERVER_CA");
}

}  // namespace

// The variable is set before a test can create an engine, so that each engine starts without a
// sound server.
int main(int argc, char** argv) {
  // No audio server: the engine uses the synthetic microphone and speaker.
  setenv("PULSE_SERVER", "unix:/nonexistent", 1);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
