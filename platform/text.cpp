#include "text.h"

#include <iconv.h>
#include <langinfo.h>

#include <cerrno>
#include <cstring>

namespace platform {
namespace {

// Converts with iconv without transliteration; false on any unconvertible input or lack of room.
bool convert(const char* to, const char* from, const char* input, std::size_t inputLength, char* output,
             std::size_t capacity, std::size_t& written) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  char* in = const_cast<char*>(input);
  char* out = output;
  std::size_t inLeft = inputLength, outLeft = capacity;
  bool ok = iconv(cd, &in, &inLeft, &out, &outLeft) != static_cast<std::size_t>(-1) &&
            iconv(cd, nullptr, nullptr, &out, &outLeft) != static_cast<std::size_t>(-1);
  iconv_close(cd);
  written = capacity - outLeft;
  return ok && inLeft == 0;
}

}  // namespace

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

bool ToCodePage(const QString& text, char* buffer, std::size_t capacity) {
  if (capacity == 0) return false;
  std::size_t written = 0;
  QByteArray utf8 = text.toUtf8();
  if (!convert(nl_langinfo(CODESET), "UTF-8", utf8.constData(), static_cast<std::size_t>(utf8.size()), buffer,
               capacity - 1, written))
    return false;
  buffer[written] = '\0';
  return true;
}

QString FromUtf8(const char* text, std::size_t maxUnits) {
  QString wide = QString::fromUtf8(text ? text : "");
  if (static_cast<std::size_t>(wide.size()) <= maxUnits) return wide;
  qsizetype cut = static_cast<qsizetype>(maxUnits);
  if (cut > 0 && wide.at(cut - 1).isHighSurrogate()) --cut;
  return wide.left(cut);
}

}  // namespace platform
