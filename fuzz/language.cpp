// Language.ini texts and text keys. The first byte chooses: even, the rest is a Language.ini text and
// the module name is read from it; odd, the rest is a key looked up in the real English module beside
// this program (fuzzed bytes are never loaded as a library).
#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <string>

#include "lang/lang.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const char* rest = reinterpret_cast<const char*>(data + 1);
  if (data[0] % 2 == 0) {
    QString name = LanguageModuleName(QByteArray(rest, static_cast<qsizetype>(size - 1)));
    if (name.isEmpty() || name.size() > 259 || name.contains(u'\n') || name.contains(u'/')) __builtin_trap();
  } else {
    std::string key(rest, size - 1);
    const char16_t* text = GetLangString(key.c_str());
    if (!text) __builtin_trap();
    while (*text) ++text;  // the whole text can be read
  }
  return 0;
}
