// The private sound server (sound_server.h) for a test process: started once before its tests,
// stopped after them.
#pragma once

#include <gtest/gtest.h>

#include "support/sound_server.h"

namespace testing_support {

class PulseServer : public testing::Environment {
 public:
  void SetUp() override { running_ = server_.start(); }
  void TearDown() override { server_.stop(); }
  static bool Running() { return running_; }

 private:
  SoundServer server_;
  static inline bool running_ = false;
};

}  // namespace testing_support
