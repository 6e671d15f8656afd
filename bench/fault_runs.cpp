// Fault runs: calls through a local channel server that is treated badly, with figures printed.
// Runs inside a private network namespace, best from the sanitizer build (the leak check runs at the
// end, before the process exits):
//   server/netns build-asan/bench/fault_runs restarts [N=100]      the server killed and restarted N times
//   server/netns build/bench/fault_runs churn [N=1000] [AT_ONCE=8]  one user stays while N others join and
//                                                                   leave one after another, each in a
//                                                                   process of its own (channel_peer)
//   server/netns build/bench/fault_runs long [MINUTES=60]           one call: memory and descriptors per minute
//   server/netns build/bench/fault_runs rooms [N=1000]              N channels joined and left one after
//                                                                   another: what each room left behind
//                                                                   (nobody can destroy it) costs the server
//   server/netns build/bench/fault_runs failover [N=20] [CALLS=4]   CALLS calls over three servers behind a
//                                                                   proxy; a random server under calls
//                                                                   killed N times: how long until every
//                                                                   call on it has video both ways again
#include <dirent.h>
#include <glib.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "common/steady_clock.h"
#include "live/call/channel_room.h"
#include "live/live_engine.h"
#include "local_server.h"
#include "measure.h"
#include "peer_process.h"
#include "support/server_pool.h"

extern "C" int __lsan_do_recoverable_leak_check() __attribute__((weak));

namespace {

using namespace quelvo;

// One user: a live engine with the synthetic camera at a small size, counting what it sees.
class User : public rtc::IRtcEngineEventHandler {
 public:
  User(const std::string& channel, rtc::uid_t uid) {
    engine_ = new live::LiveEngine();
    engine_->initialize({this, "fault-app"});
    engine_->setVideoProfile(rtc::VIDEO_PROFILE_120P, false);
    engine_->startPreview();
    engine_->joinChannel(nullptr, channel.c_str(), nullptr, uid);
  }
  ~User() override { engine_->release(); }
  User(const User&) = delete;
  User& operator=(const User&) = delete;

  void onJoinChannelSuccess(const char*, rtc::uid_t, int) override { joined = true; }
  void onRejoinChannelSuccess(const char*, rtc::uid_t, int) override { ++rejoins; }
  void onFirstRemoteVideoDecoded(rtc::uid_t uid, int, int, int) override {
    std::lock_guard lock(mutex_);
    seen_.insert(uid);
    ++decoded;
  }
  void onUserOffline(rtc::uid_t uid, int) override {
    std::lock_guard lock(mutex_);
    gone_.insert(uid);
  }
  void onStreamMessage(rtc::uid_t, int, const char*, std::size_t) override { ++texts; }
  int send(const std::string& text) {
    int stream = 0;
    engine_->createDataStream(&stream, true, true);
    return engine_->sendStreamMessage(stream, text.data(), text.size());
  }
  bool saw(rtc::uid_t uid) {
    std::lock_guard lock(mutex_);
    return seen_.count(uid) != 0;
  }
  bool sawLeave(rtc::uid_t uid) {
    std::lock_guard lock(mutex_);
    return gone_.count(uid) != 0;
  }

  std::atomic<bool> joined{false};
  std::atomic<int> rejoins{0}, decoded{0}, texts{0};

 private:
  rtc::IRtcEngine* engine_;
  std::mutex mutex_;
  std::set<rtc::uid_t> seen_, gone_;
};

int OpenDescriptors() {
  int count = 0;
  if (DIR* fds = opendir("/proc/self/fd")) {
    while (dirent* entry = readdir(fds)) count += entry->d_name[0] != '.';
    closedir(fds);
  }
  return count - 1;  // the listing's own
}

// How many strings GLib has interned (quarks) in this process. It never frees one, and GStreamer
// interns names made of each negotiated stream's SSRC: a part of the heap that only grows, told apart
// from records that should be freed. The probes this count interns are not counted.
unsigned InternedStrings() {
  static unsigned probes = 0;
  std::string probe = "fault-runs-probe-" + std::to_string(++probes);
  return g_quark_from_string(probe.c_str()) - probes;
}

double Seconds(std::int64_t sinceUs) { return static_cast<double>(sdk::SteadyMicroseconds() - sinceUs) / 1e6; }

// Resident memory growth per 10 minutes from the samples after warm-up (kiB, at seconds).
double GrowthPer10Minutes(const std::vector<std::pair<double, long>>& samples) {
  if (samples.size() < 2) return 0;
  double seconds = samples.back().first - samples.front().first;
  return seconds > 0 ? static_cast<double>(samples.back().second - samples.front().second) / seconds * 600 : 0;
}

// Waits until each of two users sees the other's video; says so when they never do.
bool CallStarted(User& a, User& b) {
  if (bench::WaitUntil([&] { return a.decoded && b.decoded; }, 60)) return true;
  std::printf("the call never started\n");
  return false;
}

int Restarts(int count) {
  bench::LocalServer server;
  if (!server.start()) return 1;
  User a("fault-restarts", 11), b("fault-restarts", 12);
  if (!CallStarted(a, b)) return 1;
  long rssBefore = bench::ResidentKiB();
  int fdsBefore = OpenDescriptors();
  std::vector<double> recoverySeconds;
  int failures = 0;
  for (int i = 0; i < count; ++i) {
    int rejoinsA = a.rejoins, rejoinsB = b.rejoins, decodedA = a.decoded, decodedB = b.decoded;
    server.stop(SIGKILL);
    std::int64_t killedUs = sdk::SteadyMicroseconds();
    server.start();
    bool back = bench::WaitUntil(
        [&] { return a.rejoins > rejoinsA && b.rejoins > rejoinsB && a.decoded > decodedA && b.decoded > decodedB; },
        60);
    if (back)
      recoverySeconds.push_back(Seconds(killedUs));
    else
      ++failures;
    std::printf("restart %3d: %s after %.1f s\n", i + 1, back ? "rejoined, video back" : "NOT BACK", Seconds(killedUs));
    std::fflush(stdout);
  }
  std::printf(
      "%d restarts: %d with the call back (rejoined and video decoded on both sides), %d not; recovery "
      "median %.1f s, p90 %.1f s, max %.1f s\n",
      count, count - failures, failures, bench::Percentile(recoverySeconds, 0.5),
      bench::Percentile(recoverySeconds, 0.9), bench::Percentile(recoverySeconds, 1));
  std::printf("resident memory %ld -> %ld kiB, open descriptors %d -> %d\n", rssBefore, bench::ResidentKiB(), fdsBefore,
              OpenDescriptors());
  return failures ? 1 : 0;
}

int Churn(int count, int atOnce) {
  bench::LocalServer server;
  if (!server.start()) return 1;
  User staying("fault-churn", 999);
  if (!bench::WaitUntil([&] { return staying.joined.load(); }, 30)) {
    std::printf("the staying user never joined\n");
    return 1;
  }
  std::deque<std::pair<rtc::uid_t, std::unique_ptr<bench::PeerProcess>>> present;
  // Those that left and are still ending their process: the next may come meanwhile.
  std::vector<std::unique_ptr<bench::PeerProcess>> ending;
  std::vector<std::pair<double, long>> samples;
  std::int64_t startedUs = sdk::SteadyMicroseconds();
  int unseen = 0, leavesMissed = 0;
  constexpr int kWarmUp = 100;
  auto leave = [&] {
    rtc::uid_t uid = present.front().first;
    std::unique_ptr<bench::PeerProcess> process = std::move(present.front().second);
    present.pop_front();  // the oldest leaves
    process->end();
    ending.push_back(std::move(process));
    std::erase_if(ending, [](auto& p) { return p->ended(); });
    if (!bench::WaitUntil([&] { return staying.sawLeave(uid); }, 30)) {
      ++leavesMissed;
      std::printf("user %u: its leaving was not seen within 30 s\n", uid);
    }
  };
  for (int i = 0; i < count; ++i) {
    if (static_cast<int>(present.size()) == atOnce - 1) leave();
    auto uid = static_cast<rtc::uid_t>(1000 + i);
    std::int64_t joiningUs = sdk::SteadyMicroseconds();
    present.emplace_back(uid, std::make_unique<bench::PeerProcess>("fault-churn", uid, "fault-app", "0"));
    // Each one is seen by the staying user before the next comes.
    if (!bench::WaitUntil([&] { return staying.saw(uid); }, 30)) {
      ++unseen;
      std::printf("user %u: its video was not seen within 30 s (%.1f s)\n", uid, Seconds(joiningUs));
    }
    if (i + 1 >= kWarmUp && (i + 1) % 50 == 0) samples.emplace_back(Seconds(startedUs), bench::ResidentKiB());
    if ((i + 1) % 100 == 0) {
      std::printf(
          "%5d users so far, %.0f s, staying user's process: resident %ld kiB, heap in use %ld kiB, "
          "interned strings %u, descriptors %d\n",
          i + 1, Seconds(startedUs), bench::ResidentKiB(), bench::HeapInUseKiB(), InternedStrings(), OpenDescriptors());
      std::fflush(stdout);
    }
  }
  while (!present.empty()) leave();
  std::printf(
      "%d users joined and left, at most %d at a time with the staying user, in %.0f s; %d not seen within 30 s, "
      "%d whose leaving was not seen\n"
      "staying user's process after warm-up (%d users): resident memory %+.0f kiB per 10 minutes; now %ld kiB, "
      "descriptors %d\n",
      count, atOnce, Seconds(startedUs), unseen, leavesMissed, kWarmUp, GrowthPer10Minutes(samples),
      bench::ResidentKiB(), OpenDescriptors());
  return unseen || leavesMissed ? 1 : 0;
}

int Long(int minutes) {
  bench::LocalServer server;
  if (!server.start()) return 1;
  User a("fault-long", 21), b("fault-long", 22);
  if (!CallStarted(a, b)) return 1;
  std::vector<std::pair<double, long>> samples;
  std::int64_t startedUs = sdk::SteadyMicroseconds();
  constexpr int kWarmUpMinutes = 5;
  for (int minute = 0; minute <= minutes; ++minute) {
    long rss = bench::ResidentKiB();
    std::printf("minute %3d: resident %ld kiB, heap in use %ld kiB, interned strings %u, descriptors %d\n", minute, rss,
                bench::HeapInUseKiB(), InternedStrings(), OpenDescriptors());
    std::fflush(stdout);
    if (minute >= std::min(kWarmUpMinutes, minutes)) samples.emplace_back(Seconds(startedUs), rss);
    if (minute < minutes) std::this_thread::sleep_for(std::chrono::minutes(1));
  }
  std::printf("%d-minute call: resident memory after warm-up %+.0f kiB per 10 minutes\n", minutes,
              GrowthPer10Minutes(samples));
  return 0;
}

// The server's memory growth (kiB) over `count` joins and leaves, each in the channel `name(i)` names.
long ServerGrowth(bench::LocalServer& server, int count, const std::function<std::string(int)>& name, int& failures) {
  long before = bench::ResidentKiB(server.janusPid());
  for (int i = 0; i < count; ++i) {
    User user(name(i), 31);
    if (!bench::WaitUntil([&] { return user.joined.load(); }, 30)) ++failures;
  }
  return bench::ResidentKiB(server.janusPid()) - before;
}

int Rooms(int count) {
  bench::LocalServer server;
  if (!server.start()) return 1;
  int failures = 0;
  ServerGrowth(
      server, 1, [](int) { return std::string("fault-room-warm-up"); }, failures);
  // What the server keeps of a join and leave at all, then that with a new room each time.
  long sameRoom = ServerGrowth(
      server, count, [](int) { return std::string("fault-room-same"); }, failures);
  long newRooms = ServerGrowth(
      server, count, [](int i) { return "fault-room-" + std::to_string(i); }, failures);
  std::printf(
      "%d joins and leaves (%d failed): the server's resident memory grew %ld kiB in one room, %ld kiB with a "
      "new room each time: %.1f kiB an empty room\n",
      count, failures, sameRoom, newRooms, static_cast<double>(newRooms - sameRoom) / count);
  return failures ? 1 : 0;
}

// Calls spread over three servers behind a proxy. Each time a random server that holds calls is
// killed: the time until every call that was on it has video both ways again, and whether the text
// each of its users wrote meanwhile arrived; then the server starts again, empty, for the next.
int Failover(int count, int calls) {
  testing_support::ServerPool pool(3, 1, true);
  if (!pool.start()) {
    std::printf("the servers or the proxy did not start\n");
    return 1;
  }
  setenv("QUELVO_SERVER", pool.proxy(0).url().c_str(), 1);
  setenv("QUELVO_SERVER_CA", pool.certificate().authority().c_str(), 1);
  struct Call {
    std::string room;
    std::unique_ptr<User> a, b;
  };
  std::vector<Call> all;
  for (int i = 0; i < calls; ++i) {
    std::string channel = "fault-failover-" + std::to_string(i);
    auto uid = static_cast<rtc::uid_t>(100 + 2 * i);
    all.push_back({live::RoomForChannel("fault-app", channel).room, std::make_unique<User>(channel, uid),
                   std::make_unique<User>(channel, uid + 1)});
  }
  for (Call& call : all)
    if (!CallStarted(*call.a, *call.b)) return 1;
  std::mt19937 random{std::random_device{}()};
  std::vector<double> backSeconds;
  int notBack = 0, textsLost = 0, textsWritten = 0, split = 0;
  for (int n = 0; n < count; ++n) {
    std::map<int, std::vector<Call*>> on;
    for (Call& call : all) {
      std::vector<int> holding = pool.holding(call.room);
      if (holding.size() == 1)
        on[holding[0]].push_back(&call);
      else
        ++split;
    }
    if (on.empty()) break;
    auto victim = std::next(on.begin(), static_cast<long>(random() % on.size()));
    struct Before {
      int decodedA, decodedB, textsA, textsB;
    };
    std::vector<Before> before;
    for (Call* call : victim->second)
      before.push_back({call->a->decoded, call->b->decoded, call->a->texts, call->b->texts});
    pool.server(victim->first).stop(SIGKILL);
    std::int64_t killedUs = sdk::SteadyMicroseconds();
    for (Call* call : victim->second) {
      textsWritten += 2;
      call->a->send("written while the server was gone");
      call->b->send("written while the server was gone");
    }
    bool back = bench::WaitUntil(
        [&] {
          for (std::size_t i = 0; i < before.size(); ++i)
            if (victim->second[i]->a->decoded <= before[i].decodedA ||
                victim->second[i]->b->decoded <= before[i].decodedB)
              return false;
          return true;
        },
        60);
    double seconds = Seconds(killedUs);
    if (back)
      backSeconds.push_back(seconds);
    else
      ++notBack;
    bench::WaitUntil(
        [&] {
          for (std::size_t i = 0; i < before.size(); ++i)
            if (victim->second[i]->a->texts <= before[i].textsA || victim->second[i]->b->texts <= before[i].textsB)
              return false;
          return true;
        },
        15);
    int lost = 0;
    for (std::size_t i = 0; i < before.size(); ++i)
      lost += (victim->second[i]->a->texts <= before[i].textsA) + (victim->second[i]->b->texts <= before[i].textsB);
    textsLost += lost;
    std::printf("failure %2d: server %d with %zu of the %d calls: %s after %.1f s, %d of %zu texts lost\n", n + 1,
                victim->first + 1, victim->second.size(), calls, back ? "video both ways again in each" : "NOT BACK",
                seconds, lost, 2 * victim->second.size());
    std::fflush(stdout);
    if (!pool.server(victim->first).start() || !bench::WaitUntil([&] { return pool.seenUp(victim->first); }, 30)) {
      std::printf("server %d did not come back\n", victim->first + 1);
      return 1;
    }
  }
  std::printf(
      "%d failures under %d calls over three servers: every call back in %zu (video both ways), %d not; time "
      "from the kill to the last call back p50 %.1f s, p99 %.1f s, worst %.1f s; texts written meanwhile: %d "
      "of %d lost; calls found on more than one server: %d\n",
      count, calls, backSeconds.size(), notBack, bench::Percentile(backSeconds, 0.5),
      bench::Percentile(backSeconds, 0.99), bench::Percentile(backSeconds, 1), textsLost, textsWritten, split);
  return notBack || textsLost || split ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || !bench::PrepareCallBenchmark()) {
    std::fprintf(stderr,
                 "usage (inside a private network namespace): server/netns %s restarts|churn|long|rooms|failover "
                 "[N...]\n",
                 argv[0]);
    return 2;
  }
  auto number = [&](int index, int otherwise) { return argc > index ? std::atoi(argv[index]) : otherwise; };
  int status = 2;
  if (std::strcmp(argv[1], "restarts") == 0) status = Restarts(number(2, 100));
  if (std::strcmp(argv[1], "churn") == 0) status = Churn(number(2, 1000), number(3, 8));
  if (std::strcmp(argv[1], "long") == 0) status = Long(number(2, 60));
  if (std::strcmp(argv[1], "rooms") == 0) status = Rooms(number(2, 1000));
  if (std::strcmp(argv[1], "failover") == 0) status = Failover(number(2, 20), number(3, 4));
  if (__lsan_do_recoverable_leak_check) {
    int leaked = __lsan_do_recoverable_leak_check();
    std::printf("leak check: %s\n", leaked ? "LEAKS FOUND (above)" : "nothing leaked");
    status = status ? status : leaked;
  }
  return status;
}
