// Helpers to let the UI thread handle what was posted to it.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <functional>

#include "support/wait_bound.h"

namespace testing_support {

// Handles every event posted so far.
inline void pumpEvents() {
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
}

// Handles events until condition holds or timeoutMs passes; returns whether it holds.
inline bool pumpUntil(const std::function<bool()>& condition, int timeoutMs = 5000) {
  QElapsedTimer timer;
  timer.start();
  while (!condition()) {
    if (timer.elapsed() > WaitBoundMs(timeoutMs)) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

}  // namespace testing_support
