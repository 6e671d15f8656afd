// The round trip the benchmarks on impaired links give their namespace (see tests/support/link_delay).
#pragma once

#include <cstdio>
#include <memory>

#include "support/link_delay.h"

namespace bench {

// Holds every UDP packet of the namespace for as long as the result lives; null, told on stderr under
// the benchmark's name, when the packets cannot be held.
inline std::unique_ptr<testing_support::LinkDelay> HoldLinks(const char* benchmark) {
  auto delay = std::make_unique<testing_support::LinkDelay>();
  if (delay->ok()) return delay;
  std::fprintf(stderr, "%s: iptables with NFQUEUE is needed for the link's round trip\n", benchmark);
  return nullptr;
}

}  // namespace bench
