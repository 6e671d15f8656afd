/*
 * Supplies the engine with callbacks that log each frame's format and return true, and one of them
 * also edits the picture. The capture callback overwrites the chroma planes in the frame's own
 * buffers, while the audio and render callbacks leave their frames as they came.
 * RegisterFrameObservers looks up the media engine on each call and passes it pointers to the two
 * static observers, or null pointers.
 */
#include "frame_observers.h"

#include <cstdio>
#include <cstring>

#include "engine/engine_facade.h"
#include "platform/trace.h"

namespace {

template <typename... Args>
void Trace(const char* format, Args... args) {
  // Tested before formatting, so that frames cost no snprintf while tracing is off. A line longer
  // than 255 characters is cut to fit the buffer.
  if (!platform::TraceEnabled()) return;
  char line[256];
  std::snprintf(line, sizeof line, format, args...);
  platform::TraceOutput(line);
}

}  // namespace

bool QuelvoAudioFrameObserver::onRecordAudioFrame(AudioFrame& f) {
  Trace("%s: samples=%d, channel=%d, fs=%d\n", "QuelvoAudioFrameObserver::onRecordAudioFrame", f.samples, f.channels,
        f.samplesPerSec);
  return true;
}

bool QuelvoAudioFrameObserver::onPlaybackAudioFrame(AudioFrame& f) {
  Trace("%s: samples=%d, channel=%d, fs=%d\n", "QuelvoAudioFrameObserver::onPlaybackAudioFrame", f.samples, f.channels,
        f.samplesPerSec);
  return true;
}

bool QuelvoAudioFrameObserver::onPlaybackAudioFrameBeforeMixing(unsigned int uid, AudioFrame& f) {
  Trace("%s: uid=%u, samples=%d, channel=%d, fs=%d\n", "QuelvoAudioFrameObserver::onPlaybackAudioFrameBeforeMixing",
        uid, f.samples, f.channels, f.samplesPerSec);
  return true;
}

bool QuelvoVideoFrameObserver::onCaptureVideoFrame(VideoFrame& f) {
  Trace("%s: width=%d, height=%d\n", "QuelvoVideoFrameObserver::onCaptureVideoFrame", f.width, f.height);
  // Grey: the chroma planes at their middle value; the brightness stays.
  int uBytes = f.uStride * f.height / 2, vBytes = f.vStride * f.height / 2;
  // A uStride of 320 and a height of 480 give 76800 bytes, which is 240 chroma rows. The test for
  // a positive count matters because a negative one would become a huge size_t.
  if (f.uBuffer && uBytes > 0) std::memset(f.uBuffer, 128, static_cast<std::size_t>(uBytes));
  if (f.vBuffer && vBytes > 0) std::memset(f.vBuffer, 128, static_cast<std::size_t>(vBytes));
  return true;
}

bool QuelvoVideoFrameObserver::onRenderVideoFrame(unsigned int uid, VideoFrame& f) {
  Trace("%s: uid=%u, width=%d, height=%d\n", "QuelvoVideoFrameObserver::onRenderVideoFrame", uid, f.width, f.height);
  return true;
}

QuelvoAudioFrameObserver& AudioFrameObserver() {
  // Built on the first call and kept until the process exits, so the pointer given to the media
  // engine does not dangle while the program runs.
  static QuelvoAudioFrameObserver observer;
  return observer;
}

QuelvoVideoFrameObserver& VideoFrameObserver() {
  static QuelvoVideoFrameObserver observer;
  return observer;
}

void RegisterFrameObservers(bool attach) {
  quelvo::rtc::IRtcEngine* engine = CQVEngineObject::GetEngine();
  quelvo::media::IMediaEngine* media = nullptr;
  // A non-zero result from queryInterface means failure. The order of the tests keeps a null
  // engine from being called.
  if (!engine || engine->queryInterface(quelvo::rtc::QUELVO_IID_MEDIA_ENGINE, reinterpret_cast<void**>(&media)) ||
      !media)
    return;
  media->registerAudioFrameObserver(attach ? &AudioFrameObserver() : nullptr);
  media->registerVideoFrameObserver(attach ? &VideoFrameObserver() : nullptr);
  // Gives back the interface obtained from queryInterface above; the early return has none to
  // release.
  media->release();
}
