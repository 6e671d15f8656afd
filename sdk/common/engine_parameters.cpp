/*
 * Turns keyed settings into calls on ParameterTarget. Plain values are matched by key in the
 * setter for their type, while setObject and setParameters first parse JSON text with json-glib,
 * check what they read and only then call the engine. A key that a setter does not recognise goes
 * through one shared helper, which logs it and supplies the error code. No setting is stored here;
 * the engine holds the resulting state.
 */
#include "common/engine_parameters.h"

#include <json-glib/json-glib.h>

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace quelvo::sdk {
namespace {

// A heap string that its receiver frees through release(); the private destructor rules out stack
// instances and a plain delete from outside. The pointer from c_str() is valid until then.
class OwnedString final : public util::IString {
 public:
  explicit OwnedString(std::string text) : text_(std::move(text)) {}
  const char* c_str() override { return text_.c_str(); }
  void release() override { delete this; }

 private:
  ~OwnedString() override = default;
  std::string text_;
};

// A null key matches no name, so it ends in the unknown-key answer and never reaches strcmp.
bool is(const char* key, const char* name) { return key && std::strcmp(key, name) == 0; }

using JsonParserPtr = std::unique_ptr<JsonParser, decltype(&g_object_unref)>;

// Parses a JSON object; nullptr when the text is not one.
JsonObject* parseObject(const char* text, JsonParserPtr& parser) {
  if (!text || !json_parser_load_from_data(parser.get(), text, -1, nullptr)) return nullptr;
  JsonNode* root = json_parser_get_root(parser.get());
  // The object is borrowed from the parser's tree, so the caller's parser must outlive every use
  // of it. Empty text can parse without a root, hence the null test.
  return root && JSON_NODE_HOLDS_OBJECT(root) ? json_node_get_object(root) : nullptr;
}

bool isBoolean(JsonNode* node) {
  // Only JSON true and false count: the number 1 and the string "true" are refused.
  return JSON_NODE_HOLDS_VALUE(node) && json_node_get_value_type(node) == G_TYPE_BOOLEAN;
}

}  // namespace

int EngineParameters::unknown(const char* call, const char* key) {
  engine_.log().write("%s: unknown key \"%s\"", call, key ? key : "(none)");
  return rtc::ERR_UNKNOWN_PARAMETER;
}

int EngineParameters::setBool(const char* key, bool value) {
  if (is(key, "rtc.audio.mute_peers")) {
    engine_.setRemoteAudioMuted(value);
    return rtc::ERR_OK;
  }
  if (is(key, "rtc.video.mute_peers")) {
    engine_.setRemoteVideoMuted(value);
    return rtc::ERR_OK;
  }
  if (is(key, "che.video.stop_screen_capture")) {
    if (value) engine_.stopScreenCapture();
    return rtc::ERR_OK;
  }
  return unknown("setBool", key);
}

int EngineParameters::setInt(const char* key, int value) {
  (void)value;
  return unknown("setInt", key);
}

int EngineParameters::setUInt(const char* key, unsigned int value) {
  if (is(key, "che.video.start_screen_capture")) {
    return engine_.startScreenCapture(value) ? rtc::ERR_OK : rtc::ERR_INVALID_PARAMETER_VALUE;
  }
  return unknown("setUInt", key);
}

int EngineParameters::setString(const char* key, const char* value) {
  if (is(key, "rtc.log_file")) {
    if (!value || !*value || !engine_.openLog(value)) return rtc::ERR_INVALID_PARAMETER_VALUE;
    return rtc::ERR_OK;
  }
  return unknown("setString", key);
}

int EngineParameters::setObject(const char* key, const char* jsonValue) {
  bool userVolume = is(key, "che.audio.user_volume");
  if (!userVolume && !is(key, "che.audio.volume_indication")) return unknown("setObject", key);
  JsonParserPtr parser(json_parser_new(), g_object_unref);
  JsonObject* object = parseObject(jsonValue, parser);
  if (userVolume) {
    // Without an object or the member, the defaults 0 and -1 fall outside the accepted ranges, so
    // the test below refuses missing and bad values alike.
    gint64 uid = object ? json_object_get_int_member_with_default(object, "uid", 0) : 0;
    gint64 volume = object ? json_object_get_int_member_with_default(object, "volume", -1) : -1;
    // Tested while still 64 bits wide: 4294967297 is refused here, whereas cut to 32 bits it would
    // become user 1. Volumes 0 and 200 both pass.
    if (uid <= 0 || uid > 0xFFFFFFFFLL || volume < 0 || volume > 200) {
      engine_.log().write("setObject: \"%s\" needs a \"uid\" and a \"volume\" from 0 to 200", key);
      return rtc::ERR_INVALID_PARAMETER_VALUE;
    }
    engine_.setUserVolume(static_cast<rtc::uid_t>(uid), static_cast<int>(volume));
    return rtc::ERR_OK;
  }
  if (!object || !json_object_has_member(object, "interval")) {
    engine_.log().write("setObject: \"%s\" needs an object with an \"interval\"", key);
    return rtc::ERR_INVALID_PARAMETER_VALUE;
  }
  engine_.setVolumeIndication(static_cast<int>(json_object_get_int_member(object, "interval")));
  return rtc::ERR_OK;
}

// Every key of the object must be known and a boolean; otherwise nothing is applied.
int EngineParameters::setParameters(const char* jsonText) {
  // Both audio keys do the same. The video keys have opposite senses: "rtc.video.mute_me" true and
  // "che.video.local.send" false each end in setLocalVideoSent(false).
  static const std::map<std::string, std::function<void(ParameterTarget&, bool)>> kSwitches = {
      {"rtc.audio.mute_me", [](ParameterTarget& e, bool v) { e.setLocalAudioMuted(v); }},
      {"che.audio.mute_me", [](ParameterTarget& e, bool v) { e.setLocalAudioMuted(v); }},
      {"rtc.video.mute_me", [](ParameterTarget& e, bool v) { e.setLocalVideoSent(!v); }},
      {"che.video.local.send", [](ParameterTarget& e, bool v) { e.setLocalVideoSent(v); }},
  };
  JsonParserPtr parser(json_parser_new(), g_object_unref);
  JsonObject* object = parseObject(jsonText, parser);
  if (!object) {
    engine_.log().write("setParameters: not a JSON object");
    return rtc::ERR_INVALID_PARAMETER_VALUE;
  }
  GList* members = json_object_get_members(object);
  // An empty object yields a null list and counts as an invalid value.
  int result = members ? rtc::ERR_OK : rtc::ERR_INVALID_PARAMETER_VALUE;
  // This pass only checks and stops at the first bad member, so a valid mute key next to an
  // unknown one mutes nothing.
  for (GList* m = members; m && result == rtc::ERR_OK; m = m->next) {
    const char* name = static_cast<const char*>(m->data);
    if (!kSwitches.count(name))
      result = unknown("setParameters", name);
    else if (!isBoolean(json_object_get_member(object, name)))
      result = rtc::ERR_INVALID_PARAMETER_VALUE;
  }
  for (GList* m = members; m && result == rtc::ERR_OK; m = m->next) {
    const char* name = static_cast<const char*>(m->data);
    // The first pass found every name in the table, so at() cannot throw here.
    kSwitches.at(name)(engine_, json_object_get_boolean_member(object, name));
  }
  // Frees the list cells only; the names belong to the JSON object.
  g_list_free(members);
  return result;
}

int EngineParameters::convertPath(const char* filePath, util::IString** converted) {
  // A refusal leaves *converted untouched; on success the caller owns the new string, which holds
  // the path unchanged.
  if (!filePath || !*filePath || !converted) return rtc::ERR_INVALID_ARGUMENT;
  *converted = new OwnedString(filePath);
  return rtc::ERR_OK;
}

}  // namespace quelvo::sdk
