// Test main for everything that needs Qt: an application on the offscreen platform with a
// full-HD screen, so that the 960 x 720 call window fits.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) {
    std::string platform = std::string("offscreen:configfile=") + QUELVO_OFFSCREEN_CONFIG;
    setenv("QT_QPA_PLATFORM", platform.c_str(), 1);
  }
  if (!std::getenv("XDG_RUNTIME_DIR")) {
    std::string runtime = "/tmp/quelvo-test-runtime-" + std::to_string(getuid());
    mkdir(runtime.c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  }
  testing::InitGoogleTest(&argc, argv);
  QApplication application(argc, argv);
  return RUN_ALL_TESTS();
}
