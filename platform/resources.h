// Numbered resources carried by the program (pictures, sounds), looked up by type and number.
#pragma once

#include <QByteArray>

namespace platform {

// The bytes of resource id of the type ("WAVE", "BITMAP"), or of one of its variants (a bitmap's
// "@2x"); empty when the program has none.
QByteArray LoadResource(const char* type, int id, const char* variant = "");

}  // namespace platform
