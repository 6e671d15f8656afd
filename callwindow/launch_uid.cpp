/*
 * Reads the launch text in one pass: the base is fixed first, then blanks, sign and prefix are
 * skipped and digits gathered.
 */
#include "launch_uid.h"

namespace {

// The value of an ASCII digit in base, or -1.
int DigitValue(QChar c, int base) {
  char16_t u = c.toLower().unicode();
  int value = (u >= u'0' && u <= u'9') ? u - u'0' : (u >= u'a' && u <= u'f') ? u - u'a' + 10 : -1;
  // A digit too large for the base does not count: 'a' gives 10 in hex but -1 in decimal.
  return value < base ? value : -1;
}

}  // namespace

unsigned int ParseLaunchUid(const QString& text) {
  bool hex = text.startsWith(u"0x");
  int base = hex ? 16 : 10;
  qsizetype i = 0;
  while (i < text.size() && text.at(i).isSpace()) ++i;
  bool negative = false;
  if (i < text.size() && (text.at(i) == u'-' || text.at(i) == u'+')) negative = text.at(i++) == u'-';
  // A bare "0x" keeps its prefix, so the loop reads the 0 and stops at the x.
  if (hex && text.mid(i, 2).compare(u"0x", Qt::CaseInsensitive) == 0 && i + 2 < text.size() &&
      DigitValue(text.at(i + 2), 16) >= 0)
    i += 2;
  unsigned int value = 0;
  for (; i < text.size() && DigitValue(text.at(i), base) >= 0; ++i)
    value = value * static_cast<unsigned int>(base) + static_cast<unsigned int>(DigitValue(text.at(i), base));
  return negative ? 0u - value : value;
}
