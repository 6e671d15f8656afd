// Chat texts on their way out. The server buffers nothing, so a text sent before a receiver is ready
// would be lost: texts wait, in order, until this side can send and every other user is ready, at
// most kWaitUs from when this side could send (kUnsentUs while it cannot). Users that were in the call
// before the connection was lost are awaited too, until they are back or a text's time runs out.
// Pure bookkeeping: the channel tells it who is ready and does the sending.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "quelvo/rtc_base.h"

namespace quelvo::live {

// The one data stream: every text goes on this side's data channel, under this stream id.
constexpr int kTextStream = 1;

class TextQueue {
 public:
  static constexpr std::int64_t kWaitUs = 5'000'000;
  static constexpr std::int64_t kUnsentUs = 15'000'000;

  // A text taken off the queue: to be sent (to the users that are ready) or not, and the users that
  // miss it.
  struct Settled {
    std::string text;
    bool send;
    std::vector<rtc::uid_t> missedBy;
  };
  // What to do now, text by text in their order.
  using Delivery = std::vector<Settled>;
  // The other users of the room, and whether each is ready to receive our texts.
  using Users = std::map<rtc::uid_t, bool>;

  void push(std::string text, std::int64_t nowUs) { texts_.push_back({std::move(text), nowUs}); }
  // This side's data channel opened.
  void sendingFrom(std::int64_t nowUs) { sendingSinceUs_ = nowUs; }
  // The connection was lost: these users are awaited when it is back.
  void await(const Users& users);
  void userBack(rtc::uid_t uid) { awaited_.erase(uid); }

  Delivery flush(bool canSend, const Users& users, std::int64_t nowUs);
  // The call ends: every waiting text is undelivered.
  Delivery dropAll(const Users& users);
  void clear();

 private:
  struct Text {
    std::string text;
    std::int64_t queuedUs;
  };
  // Takes the front text off the queue; every user that does not get it misses it.
  Settled settleFront(bool send, const Users& users);

  std::deque<Text> texts_;
  std::set<rtc::uid_t> awaited_;
  std::int64_t sendingSinceUs_ = 0;
};

}  // namespace quelvo::live
