/*
 * Turns a signal into a window message through a non-blocking pipe: the handler writes one byte,
 * and a notifier on the Qt event loop empties the pipe and posts the command.
 */
#include "hangup_signal.h"

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <csignal>

#include "callwindow/command_ids.h"
#include "platform/window.h"

namespace {

int signalPipe[2] = {-1, -1};

void OnSignal(int) {
  char byte = 1;
  // Only async-signal-safe work here: the event loop reads the byte.
  [[maybe_unused]] ssize_t written = write(signalPipe[1], &byte, 1);
}

}  // namespace

void CatchHangUpSignals() {
  if (pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  struct sigaction action = {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal, &action, nullptr);
}

void DeliverHangUpSignals(std::function<platform::HWND()> target) {
  if (signalPipe[0] < 0) return;
  auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read);
  QObject::connect(notifier, &QSocketNotifier::activated, [target = std::move(target)] {
    char bytes[16];
    // Reading until the pipe is empty folds several waiting signals into one command; the
    // non-blocking read then fails and ends the loop.
    while (read(signalPipe[0], bytes, sizeof bytes) > 0) {
    }
    platform::PostMessage(target(), platform::WM_COMMAND, cmd::EndCall, 0);
  });
}
