// Where exceptions stop. Code called back by a C library (GLib, GStreamer) or on another party's
// thread must not let one unwind into its caller: the engine's callbacks, and a program's event
// handler, run their bodies through NoThrow. An allocation failure then costs the one event, frame or
// task being handled, with a line on stderr, and the process goes on.
#pragma once

#include <cstdio>
#include <type_traits>
#include <utility>

namespace quelvo::util {

inline void ReportStoppedException(const char* where) noexcept {
  // No allocation here: the exception may well have been the lack of memory.
  std::fputs("an exception was stopped in ", stderr);
  std::fputs(where, stderr);
  std::fputs("\n", stderr);
}

// Runs body; when it throws, reports where and returns fallback.
template <typename Result, typename Body>
Result NoThrow(const char* where, Result fallback, Body&& body) noexcept {
  try {
    return std::forward<Body>(body)();
  } catch (...) {
    ReportStoppedException(where);
    return fallback;
  }
}

// Runs body, which returns nothing; when it throws, reports where.
template <typename Body>
void NoThrow(const char* where, Body&& body) noexcept {
  static_assert(std::is_void_v<std::invoke_result_t<Body&>>, "give a fallback for a body that returns a value");
  try {
    std::forward<Body>(body)();
  } catch (...) {
    ReportStoppedException(where);
  }
}

}  // namespace quelvo::util
