#include "live/gst/watched_pipeline.h"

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

namespace {

// Some elements start their streaming thread from another thread's call (sctpenc and sctpdec on a
// RECONFIGURE event, dtlsenc when its DTLS connection comes up). When that call lands while the
// pipeline goes to NULL, the thread is left waiting on a queue nobody will flush, and the pad's last
// unref would wait for it for ever. A flush wakes it; deactivating the pad ends it.
void EndStrayTask(const GValue* item, gpointer) {
  auto* pad = GST_PAD(g_value_get_object(item));
  if (gst_pad_get_task_state(pad) == GST_TASK_STOPPED) return;
  if (GST_PAD_MODE(pad) == GST_PAD_MODE_NONE) gst_pad_set_active(pad, TRUE);  // else the flush is refused
  gst_pad_send_event(pad, gst_event_new_flush_start());
  gst_pad_set_active(pad, FALSE);
  gst_pad_stop_task(pad);
}

void EndStrayTasksOf(const GValue* item, gpointer) {
  g_autoptr(GstIterator) pads = gst_element_iterate_pads(GST_ELEMENT(g_value_get_object(item)));
  while (gst_iterator_foreach(pads, EndStrayTask, nullptr) == GST_ITERATOR_RESYNC) gst_iterator_resync(pads);
}

void EndStrayStreamingThreads(GstElement* pipeline) {
  g_autoptr(GstIterator) elements = gst_bin_iterate_recurse(GST_BIN(pipeline));
  while (gst_iterator_foreach(elements, EndStrayTasksOf, nullptr) == GST_ITERATOR_RESYNC) gst_iterator_resync(elements);
}

}  // namespace

void WatchedPipeline::stop() {
  if (!pipeline_) return;
  gst_element_set_state(pipeline_, GST_STATE_NULL);
  EndStrayStreamingThreads(pipeline_);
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
