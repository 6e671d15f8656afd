/*
 * Expands QV_EVENT_RECORDS into one case per message, deleting wParam as that message's record
 * type.
 */
#include "engine_messages.h"

void ReleaseEventRecord(UINT message, WPARAM wParam) {
  switch (message) {
#define QV_RELEASE(msg, record) \
  case msg: delete reinterpret_cast<record*>(wParam); break;
    QV_EVENT_RECORDS(QV_RELEASE)
#undef QV_RELEASE
    default: break;
  }
}
