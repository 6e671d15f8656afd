// The namespace's link delay holds every UDP packet for its time, loses none, keeps their order, and
// lets packets through undelayed once it ends. Runs inside a private network namespace (server/netns).
#include "support/link_delay.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using testing_support::LinkDelay;

// A UDP socket on the namespace's media address that sends to itself.
class Loop {
 public:
  Loop() : fd_(socket(AF_INET, SOCK_DGRAM, 0)) {
    address_.sin_family = AF_INET;
    inet_pton(AF_INET, std::getenv("QUELVO_ICE_ADDRESS"), &address_.sin_addr);
    socklen_t length = sizeof address_;
    ok_ = fd_ >= 0 && bind(fd_, reinterpret_cast<sockaddr*>(&address_), sizeof address_) == 0 &&
          getsockname(fd_, reinterpret_cast<sockaddr*>(&address_), &length) == 0;
  }
  ~Loop() {
    if (fd_ >= 0) close(fd_);
  }
  bool ok() const { return ok_; }

  // Sends the number and the time it went.
  void send(std::uint32_t number) {
    Packet packet{number, Clock::now().time_since_epoch().count()};
    sendto(fd_, &packet, sizeof packet, 0, reinterpret_cast<const sockaddr*>(&address_), sizeof address_);
  }
  struct Received {
    std::uint32_t number;
    std::chrono::nanoseconds after;  // since it was sent
  };
  // The next packet, within 10 s; false when none came.
  bool receive(Received& received) {
    pollfd readable{fd_, POLLIN, 0};
    if (poll(&readable, 1, 10000) != 1) return false;
    Packet packet{};
    if (recv(fd_, &packet, sizeof packet, 0) != sizeof packet) return false;
    received = {packet.number, Clock::now().time_since_epoch() - Clock::duration(packet.sentAt)};
    return true;
  }

 private:
  struct Packet {
    std::uint32_t number;
    Clock::rep sentAt;
  };
  int fd_;
  sockaddr_in address_{};
  bool ok_ = false;
};

TEST(LinkDelayTest, EveryPacketWaitsItsTimeInOrderAndNoneIsLost) {
  if (!std::getenv("QUELVO_ICE_ADDRESS")) GTEST_SKIP() << "not inside a private network namespace (server/netns)";
  Loop loop;
  ASSERT_TRUE(loop.ok());
  constexpr std::uint32_t kPackets = 500;
  {
    LinkDelay delay(std::chrono::milliseconds(5));
    ASSERT_TRUE(delay.ok());
    for (std::uint32_t i = 0; i < kPackets; ++i) loop.send(i);
    for (std::uint32_t i = 0; i < kPackets; ++i) {
      Loop::Received received{};
      ASSERT_TRUE(loop.receive(received)) << "packet " << i << " never came";
      EXPECT_EQ(received.number, i);
      EXPECT_GE(received.after, std::chrono::milliseconds(5)) << "packet " << i;
    }
  }
  EXPECT_NE(std::system("iptables -t mangle -S OUTPUT | grep -q NFQUEUE"), 0) << "the delay's rule stayed";
  loop.send(kPackets);
  Loop::Received received{};
  ASSERT_TRUE(loop.receive(received)) << "a packet sent after the delay ended never came";
  EXPECT_EQ(received.number, kPackets);
}

}  // namespace
