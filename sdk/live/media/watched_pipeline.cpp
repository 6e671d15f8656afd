#include "live/media/watched_pipeline.h"

#include "quelvo/no_throw.h"

namespace quelvo::live {

std::string ErrorText(GstMessage* error) {
  g_autoptr(GError) parsed = nullptr;
  gst_message_parse_error(error, &parsed, nullptr);
  return parsed ? parsed->message : "unknown error";
}

bool WatchedPipeline::start(GstElement* pipeline, GMainContext* control, MessageHandler onMessage) {
  stop();
  pipeline_ = pipeline;
  onMessage_ = std::move(onMessage);
  GstBus* bus = gst_element_get_bus(pipeline_);
  watch_ = gst_bus_create_watch(bus);
  g_source_set_callback(watch_, G_SOURCE_FUNC(OnBusMessage), this, nullptr);
  g_source_attach(watch_, control);
  gst_object_unref(bus);
  if (gst_element_set_state(pipeline_, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
    stop();
    return false;
  }
  return true;
}

void WatchedPipeline::stop() {
  if (!pipeline_) return;
  gst_element_set_state(pipeline_, GST_STATE_NULL);
  g_source_destroy(watch_);
  g_source_unref(watch_);
  watch_ = nullptr;
  gst_object_unref(pipeline_);
  pipeline_ = nullptr;
}

gboolean WatchedPipeline::OnBusMessage(GstBus*, GstMessage* message, gpointer data) {
  return util::NoThrow("a pipeline message", G_SOURCE_CONTINUE, [&] {
    auto* self = static_cast<WatchedPipeline*>(data);
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_CLOCK_LOST && self->pipeline_) {
      // The element that gave the clock has gone (a microphone swapped out): going through PAUSED makes
      // the pipeline pick a new clock, and its running time goes on from where it was.
      gst_element_set_state(self->pipeline_, GST_STATE_PAUSED);
      gst_element_set_state(self->pipeline_, GST_STATE_PLAYING);
    }
    if (self->onMessage_) self->onMessage_(message);
    return G_SOURCE_CONTINUE;
  });
}

}  // namespace quelvo::live
