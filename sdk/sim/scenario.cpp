/*
 * Turns the JSON text of a scenario into events sorted by time. loadScenario reads the whole file
 * and hands it to parseScenario, which passes each element of the array to readEvent. The first
 * bad event ends the parse, and its index in the array goes into the error text. Events gather in
 * a local list that replaces the caller's only after all of them have passed.
 */
#include "scenario.h"

#include <json-glib/json-glib.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

namespace quelvo::sim {
namespace {

using Kind = ScenarioEvent::Kind;

const std::map<std::string, Kind> kKinds = {
    {"join", Kind::Join},
    {"video", Kind::Video},
    {"message", Kind::Message},
    {"mute_audio", Kind::MuteAudio},
    {"mute_video", Kind::MuteVideo},
    {"speaking", Kind::Speaking},
    {"leave", Kind::Leave},
    {"drop", Kind::Drop},
    {"rejoin", Kind::Rejoin},
};

// Drop and Rejoin concern the local user's own connection, so they name nobody.
bool needsUid(Kind kind) { return kind != Kind::Drop && kind != Kind::Rejoin; }

// Spaces are ignored wherever they stand: "48 69" and "4869" both give "Hi". An empty text decodes
// to no bytes and counts as success, so the caller has to check for that. After a failure bytes
// may hold the pairs decoded so far.
bool decodeHex(const std::string& hex, std::string& bytes) {
  std::string digits;
  for (char c : hex)
    if (c != ' ') digits += c;
  if (digits.size() % 2) return false;
  bytes.clear();
  for (std::size_t i = 0; i < digits.size(); i += 2) {
    char* end = nullptr;
    std::string pair = digits.substr(i, 2);
    long value = std::strtol(pair.c_str(), &end, 16);
    // strtol stopped before the end of the pair, as it does at the g of "4g".
    if (*end) return false;
    bytes += static_cast<char>(value);
  }
  return true;
}

// A member's text; fallback when it is missing, and "" when it holds no text (a number, say).
std::string Text(JsonObject* object, const char* member, const char* fallback) {
  JsonNode* node = json_object_get_member(object, member);
  if (!node) return fallback;
  return JSON_NODE_HOLDS_VALUE(node) && json_node_get_value_type(node) == G_TYPE_STRING ? json_node_get_string(node)
                                                                                        : "";
}

// Reads one event; returns an error text, or an empty one when the event is good.
std::string readEvent(JsonObject* object, ScenarioEvent& event) {
  if (!json_object_has_member(object, "type")) return "has no \"type\"";
  auto kind = kKinds.find(Text(object, "type", ""));
  if (kind == kKinds.end()) return "has an unknown \"type\"";
  event.kind = kind->second;
  event.at = json_object_get_double_member_with_default(object, "at", 0);
  if (event.at < 0) return "has a negative \"at\"";
  gint64 uid = json_object_get_int_member_with_default(object, "uid", 0);
  // Checked in 64 bits, before the cast: 4294967297 would otherwise wrap round to uid 1.
  if (needsUid(event.kind) && (uid <= 0 || uid > 0xFFFFFFFFLL)) return "needs a \"uid\" from 1 to 4294967295";
  event.uid = static_cast<rtc::uid_t>(uid);

  switch (event.kind) {
    case Kind::Video:
      event.width = static_cast<int>(json_object_get_int_member_with_default(object, "width", 640));
      event.height = static_cast<int>(json_object_get_int_member_with_default(object, "height", 480));
      event.fps = static_cast<int>(json_object_get_int_member_with_default(object, "fps", 15));
      // The sizes must be even because the chroma planes of an I420 picture have half the width
      // and height.
      if (event.width < 2 || event.height < 2 || event.width > 4096 || event.height > 4096 || event.width % 2 ||
          event.height % 2)
        return "needs an even \"width\" and \"height\" from 2 to 4096";
      // The engine divides by this rate to get the time between frames, so 0 must not pass.
      if (event.fps < 1 || event.fps > 60) return "needs \"fps\" from 1 to 60";
      break;
    case Kind::Message:
      // When both members are present, "text" wins and "hex" is not looked at.
      if (json_object_has_member(object, "text")) {
        event.data = Text(object, "text", "");
      } else if (!decodeHex(Text(object, "hex", ""), event.data)) {
        return "needs a \"text\" or a \"hex\" of byte pairs";
      }
      // Also catches an event with neither member, and a "text" that is not a string: both arrive
      // here as empty data.
      if (event.data.empty()) return "has an empty message";
      break;
    case Kind::MuteAudio:
    // Without "muted" the event mutes; unmuting takes an explicit false.
    case Kind::MuteVideo: event.muted = json_object_get_boolean_member_with_default(object, "muted", TRUE); break;
    case Kind::Speaking: {
      gint64 level = json_object_get_int_member_with_default(object, "level", 200);
      if (level < 0 || level > 255) return "needs a \"level\" from 0 to 255";
      event.level = static_cast<int>(level);
      break;
    }
    case Kind::Leave: {
      std::string reason = Text(object, "reason", "quit");
      if (reason != "quit" && reason != "dropped") return "has a \"reason\" other than quit or dropped";
      event.reason = reason == "quit" ? rtc::USER_OFFLINE_QUIT : rtc::USER_OFFLINE_DROPPED;
      break;
    }
    default: break;
  }
  return {};
}

}  // namespace

bool parseScenario(const std::string& json, std::vector<ScenarioEvent>& events, std::string& error) {
  // The nodes read below belong to the parser, so it has to live until the last event has been
  // read.
  std::unique_ptr<JsonParser, decltype(&g_object_unref)> parser(json_parser_new(), g_object_unref);
  GError* parseError = nullptr;
  if (!json_parser_load_from_data(parser.get(), json.data(), static_cast<gssize>(json.size()), &parseError)) {
    error = std::string("not valid JSON: ") + parseError->message;
    g_error_free(parseError);
    return false;
  }
  JsonNode* root = json_parser_get_root(parser.get());
  // The root is null when the text holds no JSON value at all.
  JsonObject* top = root && JSON_NODE_HOLDS_OBJECT(root) ? json_node_get_object(root) : nullptr;
  JsonNode* list = top ? json_object_get_member(top, "events") : nullptr;
  if (!list || !JSON_NODE_HOLDS_ARRAY(list)) {
    error = "needs an object with an \"events\" array";
    return false;
  }
  JsonArray* array = json_node_get_array(list);
  std::vector<ScenarioEvent> parsed;
  for (guint i = 0; i < json_array_get_length(array); ++i) {
    JsonNode* node = json_array_get_element(array, i);
    // A new event for each element, so that defaults apply and nothing carries over from the one
    // before.
    ScenarioEvent event;
    std::string problem =
        JSON_NODE_HOLDS_OBJECT(node) ? readEvent(json_node_get_object(node), event) : "is not an object";
    if (!problem.empty()) {
      error = "event " + std::to_string(i) + " " + problem;
      return false;
    }
    parsed.push_back(std::move(event));
  }
  // Stable, so that events of the same time keep their order in the file. A join listed before a
  // video at the same second is then played first, and the video finds its user.
  std::stable_sort(parsed.begin(), parsed.end(),
                   [](const ScenarioEvent& a, const ScenarioEvent& b) { return a.at < b.at; });
  events = std::move(parsed);
  return true;
}

bool loadScenario(const std::string& path, std::vector<ScenarioEvent>& events, std::string& error) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    error = "cannot read " + path;
    return false;
  }
  std::stringstream text;
  text << file.rdbuf();
  if (!parseScenario(text.str(), events, error)) {
    error = path + ": " + error;
    return false;
  }
  return true;
}

}  // namespace quelvo::sim
