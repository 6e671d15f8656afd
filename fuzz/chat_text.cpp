// Chat texts from other users: the bytes a data channel delivered, added to the chat history as the
// call window adds them (first four bytes: the sender's uid).
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "dialogs/chat_history.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  unsigned int uid;
  std::memcpy(&uid, data, 4);
  ChatHistory history;
  history.AddReceivedMessage(uid, reinterpret_cast<const char*>(data + 4), size - 4);
  QString line = history.Lines().front();
  // Uid 0 stands for this user.
  QString prefix = uid == 0 ? QStringLiteral("me: ") : QString::number(uid) + QStringLiteral(": ");
  // The line is the uid's prefix and at most the longest text, never ending in half a character.
  if (!line.startsWith(prefix) || line.size() - prefix.size() > ChatHistory::kMaxTextUnits ||
      (!line.isEmpty() && line.back().isHighSurrogate()))
    __builtin_trap();
  return 0;
}
