#include "resources.h"

#include <QFile>

namespace platform {

// Resources are embedded with Qt's resource system as :/res/<type>/<id><variant>.
QByteArray LoadResource(const char* type, int id, const char* variant) {
  QFile file(QStringLiteral(":/res/%1/%2%3").arg(QLatin1String(type)).arg(id).arg(QLatin1String(variant)));
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

}  // namespace platform
