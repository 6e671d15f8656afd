/*
 * Picks the engine backend from QUELVO_ENGINE: unset, empty or "live" gives LiveEngine, "sim"
 * gives SimEngine. Matching is case-sensitive, and other values yield null, which the caller must
 * check.
 */
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "live/live_engine.h"
#include "quelvo/rtc_engine.h"
#include "sim/sim_engine.h"

quelvo::rtc::IRtcEngine* createRtcEngine() {
  const char* backend = std::getenv("QUELVO_ENGINE");
  if (!backend || !*backend || std::strcmp(backend, "live") == 0) return new quelvo::live::LiveEngine();
  if (std::strcmp(backend, "sim") == 0) return new quelvo::sim::SimEngine();
  std::fprintf(stderr, "QuelvoVideo: unknown engine backend \"%s\" in QUELVO_ENGINE (known: sim, live)\n", backend);
  return nullptr;
}
