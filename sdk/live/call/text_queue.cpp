/*
 * Decides which waiting chat texts may leave; sending them is left to the caller. Texts leave from
 * the front only, each with the users that miss it, and users still awaited hold back the whole
 * queue until they return or its front text runs late.
 */
#include "live/call/text_queue.h"

#include <algorithm>

namespace quelvo::live {

void TextQueue::await(const Users& users) {
  for (const auto& [uid, ready] : users) awaited_.insert(uid);
}

TextQueue::Settled TextQueue::settleFront(bool send, const Users& users) {
  Settled settled{std::move(texts_.front().text), send, {awaited_.begin(), awaited_.end()}};
  texts_.pop_front();
  for (const auto& [uid, ready] : users)
    if (!send || !ready) settled.missedBy.push_back(uid);
  return settled;
}

TextQueue::Delivery TextQueue::flush(bool canSend, const Users& users, std::int64_t nowUs) {
  Delivery delivery;
  bool everyoneReady =
      awaited_.empty() && std::all_of(users.begin(), users.end(), [](auto& user) { return user.second; });
  bool anyLate = false;
  while (!texts_.empty()) {
    std::int64_t queued = texts_.front().queuedUs;
    // A text queued at 1 s with the channel open since 3 s is late from 8 s on. While nothing can
    // be sent it is late from 16 s, and is then settled as unsent.
    bool late = canSend ? nowUs >= std::max(queued, sendingSinceUs_) + kWaitUs : nowUs >= queued + kUnsentUs;
    if (!(canSend && everyoneReady) && !late) break;  // later texts wait too: the order is kept
    delivery.push_back(settleFront(canSend, users));
    anyLate = anyLate || late;
  }
  // Users of the call that were not back in time are not waited for again.
  if (anyLate) awaited_.clear();
  return delivery;
}

TextQueue::Delivery TextQueue::dropAll(const Users& users) {
  Delivery delivery;
  while (!texts_.empty()) delivery.push_back(settleFront(false, users));
  awaited_.clear();
  return delivery;
}

void TextQueue::clear() {
  texts_.clear();
  awaited_.clear();
  sendingSinceUs_ = 0;
}

}  // namespace quelvo::live
