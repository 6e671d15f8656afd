// A GStreamer pipeline that plays with a watch of its bus on the control context.
#pragma once

#include <gst/gst.h>

#include <functional>
#include <string>

namespace quelvo::live {

// The text of an error message on a pipeline's bus.
std::string ErrorText(GstMessage* error);

// A pipeline whose clock goes away (its element removed) is given a new one. Stopping sets the
// pipeline to NULL, which waits for its streaming threads, and ends any that outlived it.
class WatchedPipeline {
 public:
  using MessageHandler = std::function<void(GstMessage*)>;
  ~WatchedPipeline() { stop(); }
  // Takes over pipeline and plays it; false (and nothing running) when it cannot start.
  bool start(GstElement* pipeline, GMainContext* control, MessageHandler onMessage);
  void stop();
  bool running() const { return pipeline_ != nullptr; }
  GstElement* pipeline() const { return pipeline_; }

 private:
  static gboolean OnBusMessage(GstBus*, GstMessage* message, gpointer self);
  GstElement* pipeline_ = nullptr;
  GSource* watch_ = nullptr;
  MessageHandler onMessage_;
};

}  // namespace quelvo::live
