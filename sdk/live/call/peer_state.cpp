#include "live/call/peer_state.h"

#include "live/signalling/json_message.h"

namespace quelvo::live {

std::string WritePeerState(const PeerState& state) {
  JsonPtr object = NewJson();
  json_object_set_boolean_member(object.get(), "audioMuted", state.audioMuted);
  json_object_set_boolean_member(object.get(), "videoMuted", state.videoMuted);
  JsonArray* receiving = json_array_new();
  for (rtc::uid_t uid : state.receiving) json_array_add_int_element(receiving, uid);
  json_object_set_array_member(object.get(), "receiving", receiving);
  return JsonText(object.get());
}

std::optional<PeerState> ReadPeerState(const std::string& bytes) {
  JsonPtr object = ParseJson(bytes.data(), bytes.size());
  if (!object) return std::nullopt;
  PeerState state;
  state.audioMuted = JsonBool(object.get(), "audioMuted", false);
  state.videoMuted = JsonBool(object.get(), "videoMuted", false);
  JsonArray* receiving = JsonList(object.get(), "receiving");
  for (guint i = 0; receiving && i < json_array_get_length(receiving); ++i) {
    JsonNode* node = json_array_get_element(receiving, i);
    if (JSON_NODE_HOLDS_VALUE(node) && json_node_get_value_type(node) == G_TYPE_INT64) {
      gint64 uid = json_node_get_int(node);
      if (uid > 0 && uid <= 0xffffffffLL) state.receiving.push_back(static_cast<rtc::uid_t>(uid));
    }
  }
  return state;
}

}  // namespace quelvo::live
