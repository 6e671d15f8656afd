// Numbered resources carried by the program (pictures, sounds), looked up by type and number.
#pragma once

#include <QByteArray>

namespace platform {

// The bytes of resource id of the type ("WAVE", "BITMAP"); empty when the program has none.
QByteArray LoadResource(const char* type, int id);

}  // namespace platform
