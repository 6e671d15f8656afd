// Where the program lives.
#pragma once

#include <QString>

namespace platform {

// The executable's full path.
QString ExecutablePath();
// path with everything after its last separator (slash or backslash) replaced by fileName.
QString ReplaceFileName(const QString& path, const QString& fileName);

}  // namespace platform
