// The base of tests of live calls: they run only inside a private network namespace (server/netns,
// the ctest emulator of their executables), each with a channel server of its own that the engines
// made in the test use.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

#include "support/janus_server.h"

namespace testing_support {

class LiveServerTest : public testing::Test {
 protected:
  void SetUp() override {
    if (JanusServer::IceAddress().empty()) GTEST_SKIP() << "not inside a private network namespace (server/netns)";
    ASSERT_TRUE(server.start()) << "the channel server did not start";
    setenv("QUELVO_SERVER", server.url().c_str(), 1);
  }

  JanusServer server;
};

}  // namespace testing_support
