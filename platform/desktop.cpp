#include "desktop.h"

#include <QGuiApplication>

// X11 headers come after Qt's: they define names (Bool, Status, None) that Qt uses.
#include <X11/Xlib.h>

namespace platform {

HWND GetDesktopWindow() {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  if (!x11 || !x11->display()) return kScreenStandIn;
  return static_cast<HWND>(DefaultRootWindow(x11->display()));
}

}  // namespace platform
