// What a host hands the window: its start state (QUELVO_START_MUTED, read as the program reads it),
// and over the bus a name for a user (first four bytes: the uid; the rest as the bus delivers a
// string, UTF-8) that the chat lines then show in place of the uid.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "app/host_bus.h"
#include "app/start_state.h"
#include "dialogs/chat_history.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  std::string problem;
  ReadStartState(text.c_str(), problem);
  if (size < 4) return 0;
  unsigned int uid;
  std::memcpy(&uid, data, 4);
  QString name = QString::fromUtf8(reinterpret_cast<const char*>(data + 4), static_cast<qsizetype>(size - 4));
  if (uid == 0 || name.toUtf8().size() > HostBus::kMaxNameBytes) return 0;  // the bus refuses these
  ChatHistory history;
  history.AddReceivedMessage(uid, "hi", 2);
  history.SetName(uid, name);
  QString expected = (name.isEmpty() ? QString::number(uid) : name) + QStringLiteral(": hi");
  if (history.Lines().front() != expected) __builtin_trap();
  return 0;
}
