// The media engine: observers that see, and may change, every audio and video frame.
#pragma once

#include <cstdint>

namespace quelvo::media {

class IAudioFrameObserver {
 public:
  struct AudioFrame {
    int samples;         // samples per channel in this frame
    int bytesPerSample;  // 2: signed 16-bit
    int channels;        // 1 mono, 2 interleaved stereo
    int samplesPerSec;
    void* buffer;
    std::int64_t renderTimeMs;
  };

  // Each returns true to let the frame go on (as changed by the observer).
  virtual bool onRecordAudioFrame(AudioFrame& audioFrame) = 0;
  virtual bool onPlaybackAudioFrame(AudioFrame& audioFrame) = 0;
  virtual bool onPlaybackAudioFrameBeforeMixing(unsigned int uid, AudioFrame& audioFrame) = 0;

 protected:
  virtual ~IAudioFrameObserver() = default;
};

class IVideoFrameObserver {
 public:
  // Planar YUV 4:2:0: a full-size Y plane and half-size U and V planes.
  struct VideoFrame {
    int width;
    int height;
    int yStride;
    int uStride;
    int vStride;
    void* yBuffer;
    void* uBuffer;
    void* vBuffer;
    int rotation;  // 0, 90, 180 or 270
    std::int64_t renderTimeMs;
  };

  // A captured frame is writable: changes go into the preview and into what is sent.
  virtual bool onCaptureVideoFrame(VideoFrame& videoFrame) = 0;
  virtual bool onRenderVideoFrame(unsigned int uid, VideoFrame& videoFrame) = 0;

 protected:
  virtual ~IVideoFrameObserver() = default;
};

class IMediaEngine {
 public:
  // nullptr stops observing. 0 = accepted.
  virtual int registerAudioFrameObserver(IAudioFrameObserver* observer) = 0;
  virtual int registerVideoFrameObserver(IVideoFrameObserver* observer) = 0;
  virtual void release() = 0;

 protected:
  virtual ~IMediaEngine() = default;
};

}  // namespace quelvo::media
