#include "resources.h"

#include <QFile>

namespace platform {

// Resources are embedded with Qt's resource system as :/res/<type>/<id>.
QByteArray LoadResource(const char* type, int id) {
  QFile file(QStringLiteral(":/res/%1/%2").arg(QLatin1String(type)).arg(id));
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

}  // namespace platform
