/*
 * Converts between QString and UTF-8 through buffers the caller provides; ToUtf8 holds one byte
 * back for the terminator and leaves the rest to ToUtf8Bytes.
 */
#include "text.h"

#include <cstring>

namespace platform {
bool ToUtf8Bytes(const QString& text, char* buffer, std::size_t capacity, std::size_t& length) {
  QByteArray bytes = text.toUtf8();
  if (static_cast<std::size_t>(bytes.size()) > capacity) return false;
  std::memcpy(buffer, bytes.constData(), static_cast<std::size_t>(bytes.size()));
  length = static_cast<std::size_t>(bytes.size());
  return true;
}

bool ToUtf8(const QString& text, char* buffer, std::size_t capacity) {
  std::size_t length = 0;
  if (capacity == 0 || !ToUtf8Bytes(text, buffer, capacity - 1, length)) return false;
  buffer[length] = '\0';
  return true;
}

QString FromUtf8(const char* text, std::size_t maxUnits) {
  QString wide = QString::fromUtf8(text ? text : "");
  if (static_cast<std::size_t>(wide.size()) <= maxUnits) return wide;
  qsizetype cut = static_cast<qsizetype>(maxUnits);
  // A cut after a high surrogate would split a pair: two letters and an emoji take 4 units, so
  // with maxUnits 3 the cut moves back to 2.
  if (cut > 0 && wide.at(cut - 1).isHighSurrogate()) --cut;
  return wide.left(cut);
}

}  // namespace platform
