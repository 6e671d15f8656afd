// The lowest of the last few values added: the floor that a queue on a link is measured from (a
// delay above the lowest recent one is time spent waiting in a queue).
#pragma once

#include <algorithm>
#include <cstddef>
#include <deque>

namespace quelvo::live {

template <typename Value>
class RecentLowest {
 public:
  explicit RecentLowest(std::size_t count) : count_(count) {}
  void add(Value value) {
    values_.push_back(value);
    if (values_.size() > count_) values_.pop_front();
  }
  void clear() { values_.clear(); }
  bool empty() const { return values_.empty(); }
  // Only when not empty.
  Value latest() const { return values_.back(); }
  Value lowest() const { return *std::min_element(values_.begin(), values_.end()); }

 private:
  std::size_t count_;
  std::deque<Value> values_;
};

}  // namespace quelvo::live
