/*
 * Checks a video frame observer that greys a picture by overwriting its chroma, and a switch that
 * registers or removes the audio and video observers through the media engine. The first test
 * calls the observer directly on its own buffers; the second puts a recording engine behind the
 * facade and compares the exact order of calls.
 */
#include "engine/frame_observers.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/engine_facade.h"
#include "support/recording_engine.h"

namespace {

TEST(FrameObserversTest, TheGreyFilterSetsHalfTheChromaRowsTo128) {
  struct Case {
    int height, uStride;
    std::size_t filled;
  };
  // The count is stride times height, halved last: 320 * 481 / 2 = 76960, which is 240 rows and
  // half of another.
  for (Case c : {Case{480, 320, 76800}, Case{481, 320, 76960}}) {
    std::vector<std::uint8_t> y(640 * 482, 50), u(320 * 242, 7), v(320 * 242, 9);
    quelvo::media::IVideoFrameObserver::VideoFrame frame{640,      c.height, 640,      c.uStride, 320,
                                                         y.data(), u.data(), v.data(), 0,         0};
    EXPECT_TRUE(VideoFrameObserver().onCaptureVideoFrame(frame));
    EXPECT_EQ(std::count(u.begin(), u.end(), 128), static_cast<long>(c.filled)) << "height " << c.height;
    EXPECT_EQ(std::count(v.begin(), v.end(), 128), static_cast<long>(c.filled));
    EXPECT_EQ(std::count(y.begin(), y.end(), 50), static_cast<long>(y.size())) << "brightness stays";
  }
}

TEST(FrameObserversTest, TheSwitchRegistersBothObserversAndReleasesTheMediaEngine) {
  testing_support::RecordingEngine engine;
  CQVEngineObject::ReplaceEngineForTesting(&engine);
  RegisterFrameObservers(true);
  RegisterFrameObservers(false);
  EXPECT_EQ(engine.calls(), (std::vector<std::string>{"queryInterface(4)", "media.registerAudioFrameObserver(observer)",
                                                      "media.registerVideoFrameObserver(observer)", "media.release()",
                                                      "queryInterface(4)", "media.registerAudioFrameObserver(null)",
                                                      "media.registerVideoFrameObserver(null)", "media.release()"}));
  engine.refuseInterface(quelvo::rtc::QUELVO_IID_MEDIA_ENGINE);
  engine.clearCalls();
  RegisterFrameObservers(true);
  // With the interface refused there is nothing to register on or to release, so the query stands
  // alone.
  EXPECT_EQ(engine.calls(), std::vector<std::string>{"queryInterface(4)"});
  EXPECT_EQ(engine.liveObjects(), 0);
  // The recording engine is a local, so the facade must let go of it before it is destroyed.
  CQVEngineObject::ReplaceEngineForTesting(nullptr);
}

}  // namespace
