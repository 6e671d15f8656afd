#include "support/link_delay.h"

#include <arpa/inet.h>
#include <libnetfilter_queue/libnetfilter_queue.h>
#include <linux/netfilter.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <thread>

namespace testing_support {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kQueueNumber = 17;
// Packets held at once: a call's media at its highest rates, over a few round trips.
constexpr std::uint32_t kMostHeld = 8192;

std::string Rule(const char* action) {
  // --queue-bypass: should the queue go away first, packets pass undelayed rather than dropped.
  return std::string("iptables -t mangle ") + action + " OUTPUT -p udp -j NFQUEUE --queue-num " +
         std::to_string(kQueueNumber) + " --queue-bypass >/dev/null 2>&1";
}

}  // namespace

struct LinkDelay::Queue {
  struct Held {
    std::uint32_t id;
    Clock::time_point due;
  };

  explicit Queue(std::chrono::milliseconds oneWay) : delay(oneWay) {}

  ~Queue() {
    if (ruleAdded) std::system(Rule("-D").c_str());
    if (releaser.joinable()) {
      std::uint64_t one = 1;
      if (write(wake, &one, sizeof one) < 0) std::abort();
      releaser.join();
    }
    if (handle) {
      receive();  // what came before the rule went
      for (const Held& packet : held) nfq_set_verdict(queue, packet.id, NF_ACCEPT, 0, nullptr);
      if (queue) nfq_destroy_queue(queue);
      nfq_close(handle);
    }
    if (wake >= 0) close(wake);
  }

  bool open() {
    handle = nfq_open();
    if (!handle) return false;
    queue = nfq_create_queue(handle, kQueueNumber, &Queue::OnPacket, this);
    // Only the packet's id is needed: its bytes stay in the kernel.
    if (!queue || nfq_set_mode(queue, NFQNL_COPY_META, 0) < 0 || nfq_set_queue_maxlen(queue, kMostHeld) < 0)
      return false;
    // A full queue lets packets through rather than dropping them: the delay must not add loss.
    nfq_set_queue_flags(queue, NFQA_CFG_F_FAIL_OPEN, NFQA_CFG_F_FAIL_OPEN);
    nfnl_rcvbufsiz(nfq_nfnlh(handle), 8 << 20);
    wake = eventfd(0, EFD_NONBLOCK);
    if (wake < 0 || std::system(Rule("-A").c_str()) != 0) return false;
    ruleAdded = true;
    releaser = std::thread([this] { run(); });
    return true;
  }

  static int OnPacket(nfq_q_handle*, nfgenmsg*, nfq_data* data, void* self) {
    auto* queue = static_cast<Queue*>(self);
    if (const nfqnl_msg_packet_hdr* header = nfq_get_msg_packet_hdr(data))
      queue->held.push_back({ntohl(header->packet_id), Clock::now() + queue->delay});
    return 0;
  }

  // Takes every packet the kernel has queued so far.
  void receive() {
    alignas(8) char buffer[4096];
    for (;;) {
      ssize_t length = recv(nfq_fd(handle), buffer, sizeof buffer, MSG_DONTWAIT);
      if (length > 0)
        nfq_handle_packet(handle, buffer, static_cast<int>(length));
      else if (length < 0 && errno == ENOBUFS)
        continue;  // some queued messages were lost to a full socket; the kernel lets those packets pass
      else
        return;
    }
  }

  void release(Clock::time_point now) {
    while (!held.empty() && held.front().due <= now) {
      nfq_set_verdict(queue, held.front().id, NF_ACCEPT, 0, nullptr);
      held.pop_front();
    }
  }

  // Every packet waits the same time, so they leave in the order they came.
  void run() {
    pollfd watched[2] = {{nfq_fd(handle), POLLIN, 0}, {wake, POLLIN, 0}};
    for (;;) {
      timespec wait{};
      timespec* timeout = nullptr;
      if (!held.empty()) {
        auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(held.front().due - Clock::now());
        if (left.count() < 0) left = {};
        wait.tv_sec = static_cast<time_t>(left.count() / 1000000000);
        wait.tv_nsec = static_cast<long>(left.count() % 1000000000);
        timeout = &wait;
      }
      if (ppoll(watched, 2, timeout, nullptr) < 0 && errno != EINTR) return;
      if (watched[1].revents) return;
      if (watched[0].revents) receive();
      release(Clock::now());
    }
  }

  std::chrono::milliseconds delay;
  nfq_handle* handle = nullptr;
  nfq_q_handle* queue = nullptr;
  int wake = -1;
  bool ruleAdded = false;
  std::deque<Held> held;  // touched by the releaser alone while it runs
  std::thread releaser;
};

LinkDelay::LinkDelay(std::chrono::milliseconds oneWay) : queue_(std::make_unique<Queue>(oneWay)) {
  if (!queue_->open()) queue_.reset();
}

LinkDelay::~LinkDelay() = default;

bool LinkDelay::ok() const { return queue_ != nullptr; }

}  // namespace testing_support
