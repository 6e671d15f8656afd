// The state messages other engines send on their data channels, read as the channel reads them.
#include "live/call/peer_state.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::optional<quelvo::live::PeerState> state =
      quelvo::live::ReadPeerState(std::string(reinterpret_cast<const char*>(data), size));
  // What is read must write and read back the same.
  if (state) {
    std::optional<quelvo::live::PeerState> again = quelvo::live::ReadPeerState(quelvo::live::WritePeerState(*state));
    if (!again || again->receiving != state->receiving || again->audioMuted != state->audioMuted ||
        again->videoMuted != state->videoMuted)
      __builtin_trap();
  }
  return 0;
}
