// The local user id from its launch text.
#pragma once

#include <QString>

// Hexadecimal when the text begins with "0x" at its very first character, otherwise decimal; reading
// skips leading blanks, takes an optional sign and stops at the first character that does not fit, as
// formatted scanning does. 0 when nothing can be read. Values wrap to 32 bits ("-1" is 4294967295).
unsigned int ParseLaunchUid(const QString& text);
