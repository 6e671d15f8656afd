// Whether the object that posted a task, started a request or connected a callback is still the one
// it was. Tasks and callbacks are guarded (guard(f)): when they run they do nothing unless the
// witness they carry is alive.
//
// The owner ends every witness given out so far with renew() (a new connection, a stop) or by being
// destroyed. Witnesses may be taken and checked on any thread, also while another thread renews: a
// witness taken concurrently with renew() belongs either to the old or to the new generation.
#pragma once

#include <memory>
#include <mutex>
#include <utility>

namespace quelvo::live {

class Liveness {
 public:
  class Witness {
   public:
    bool alive() const { return !token_.expired(); }

   private:
    friend class Liveness;
    explicit Witness(std::weak_ptr<const char> token) : token_(std::move(token)) {}
    std::weak_ptr<const char> token_;
  };

  Witness witness() const {
    std::lock_guard lock(mutex_);
    return Witness(token_);
  }
  // f, taking any arguments, as a callable that calls it only while the owner is what it is now; a
  // later call does nothing (f returns nothing, so there is no result to miss).
  template <typename F>
  auto guard(F f) const {
    return [alive = witness(), f = std::move(f)](auto&&... arguments) mutable {
      if (alive.alive()) f(std::forward<decltype(arguments)>(arguments)...);
    };
  }
  void renew() {
    auto fresh = std::make_shared<const char>();
    std::lock_guard lock(mutex_);
    token_.swap(fresh);  // the old token is freed after the lock is released
  }

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<const char> token_ = std::make_shared<const char>();
};

}  // namespace quelvo::live
