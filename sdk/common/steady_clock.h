// The engines' time stamps: the steady clock in microseconds.
#pragma once

#include <chrono>
#include <cstdint>

namespace quelvo::sdk {

inline std::int64_t SteadyMicroseconds() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace quelvo::sdk
