// A round trip for the media links of a private network namespace (server/netns): every UDP packet
// sent in it is held for a fixed time before it leaves (iptables NFQUEUE, released by a thread of the
// caller). Inside a namespace media travel through its loopback and a round trip takes microseconds,
// and the channel server keeps what it sends a receiver for resending only once it has measured a
// round trip of a millisecond or more: without a delay no lost packet would ever be resent to a
// receiver, which no real link shows. The kernel here has no netem. Root only.
#pragma once

#include <chrono>
#include <memory>

namespace testing_support {

class LinkDelay {
 public:
  // Each packet waits oneWay: a round trip between two parties is twice that.
  explicit LinkDelay(std::chrono::milliseconds oneWay = kNearbyServer);
  // Lets every held packet go and delays no more.
  ~LinkDelay();
  LinkDelay(const LinkDelay&) = delete;
  LinkDelay& operator=(const LinkDelay&) = delete;

  // False when the packets could not be held (no NFQUEUE, not root): they then go undelayed.
  bool ok() const;

  // A server in the same region: 10 ms there and back.
  static constexpr std::chrono::milliseconds kNearbyServer{5};

 private:
  struct Queue;
  std::unique_ptr<Queue> queue_;
};

}  // namespace testing_support
