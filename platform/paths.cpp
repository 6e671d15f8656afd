/*
 * Locates the running executable through /proc and derives neighbouring paths from it.
 */
#include "paths.h"

#include <QFileInfo>

namespace platform {

QString ExecutablePath() { return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath(); }

QString ReplaceFileName(const QString& path, const QString& fileName) {
  // Without a separator both searches give -1, so the result is fileName alone.
  qsizetype cut = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
  return path.left(cut + 1) + fileName;
}

}  // namespace platform
