// The main of test programs that use Qt's X11 platform on a private X server (Xvfb): the server is
// started before the application, which connects to it as it starts. Listing the tests needs none.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <cstdlib>
#include <string>

#include "support/xvfb_server.h"

namespace testing_support {

// Runs every test; the result for main to return.
inline int RunTestsOnPrivateXServer(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  bool listing = testing::GTEST_FLAG(list_tests);
  XvfbServer xvfb;
  if (!listing) xvfb.SetUp();
  setenv("QT_QPA_PLATFORM", listing ? "offscreen" : "xcb", 1);
  std::string runtime = "/tmp/quelvo-test-runtime-" + std::to_string(getuid());
  mkdir(runtime.c_str(), 0700);
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 0);
  // Without a session bus, Qt's accessibility bridge makes libdbus start one (autolaunch): a fork of a
  // process full of threads that, under the sanitizers, can hang for ever with the window waiting on
  // it. A bus address that fails at once leaves accessibility off instead.
  setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/quelvo-test-bus", 0);
  int result = 0;
  {
    QApplication application(argc, argv);
    result = RUN_ALL_TESTS();
  }
  if (!listing) xvfb.TearDown();
  return result;
}

}  // namespace testing_support
