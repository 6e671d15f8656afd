// Scenario files of the simulated engine, parsed as the engine parses the file it is given.
#include "sim/scenario.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<quelvo::sim::ScenarioEvent> events;
  std::string error;
  bool ok = quelvo::sim::parseScenario(std::string(reinterpret_cast<const char*>(data), size), events, error);
  // A refusal always says why; an accepted scenario is in time order.
  if (!ok && error.empty()) __builtin_trap();
  for (std::size_t i = 1; ok && i < events.size(); ++i)
    if (events[i].at < events[i - 1].at) __builtin_trap();
  return 0;
}
