// Text conversion at the edges of the program. Inside, texts are wide (QString, UTF-16); outside they
// are UTF-8 whatever the locale (launch arguments, the engine's names, ids and data), towards the
// engine in fixed buffers. A text that does not fit is refused (false), never cut.
#pragma once

#include <QString>
#include <cstddef>

namespace platform {

// UTF-8 bytes and a terminator into buffer; false when they do not fit in capacity.
bool ToUtf8(const QString& text, char* buffer, std::size_t capacity);
// UTF-8 bytes without a terminator; length gets the count. False when they do not fit in capacity.
bool ToUtf8Bytes(const QString& text, char* buffer, std::size_t capacity, std::size_t& length);
// The wide text of zero-terminated UTF-8, at most maxUnits UTF-16 units (never half a character).
QString FromUtf8(const char* text, std::size_t maxUnits);

}  // namespace platform
