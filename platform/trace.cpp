/*
 * Writes trace lines to stderr; the environment is looked up once, at the first call.
 */
#include "trace.h"

#include <cstdio>
#include <cstdlib>

namespace platform {

bool TraceEnabled() {
  static const bool enabled = std::getenv("QUELVO_TRACE") != nullptr;
  return enabled;
}

void TraceOutput(const char* line) {
  if (TraceEnabled()) std::fputs(line, stderr);
}

}  // namespace platform
