#include "live/signalling/json_message.h"

#include <cstring>

namespace quelvo::live {

namespace {

// Whether the text is JSON as far as a parser could be misled: outside strings only what JSON writes
// there, and arrays and objects nested at most maxDepth deep. json-glib parses recursively (text
// nested deep enough ends the process before any answer comes), and it also reads single-quoted
// strings and comments, which could hide brackets from the count.
bool SafeToParse(const char* text, std::size_t length, int maxDepth) {
  int depth = 0;
  bool inString = false;
  for (std::size_t i = 0; i < length; ++i) {
    char c = text[i];
    if (inString) {
      if (c == '\\')
        ++i;
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > maxDepth) return false;
    } else if (c == ']' || c == '}') {
      --depth;
    } else if (!std::strchr(" \t\r\n:,-+.0123456789eEtruefalsn", c) || c == '\0') {
      return false;  // beyond numbers, the letters of true, false and null: JSON's only words
    }
  }
  return true;
}

}  // namespace

JsonPtr ParseJson(const char* text, std::size_t length) {
  if (!SafeToParse(text, length, kMaxJsonDepth)) return nullptr;
  JsonParser* parser = json_parser_new();
  JsonPtr object;
  if (json_parser_load_from_data(parser, text, static_cast<gssize>(length), nullptr)) {
    JsonNode* root = json_parser_get_root(parser);
    if (root && JSON_NODE_HOLDS_OBJECT(root)) object.reset(json_object_ref(json_node_get_object(root)));
  }
  g_object_unref(parser);
  return object;
}

std::string JsonText(JsonObject* object) {
  JsonNode* node = json_node_new(JSON_NODE_OBJECT);
  // The node takes a reference of its own, so the caller still owns object afterwards.
  json_node_set_object(node, object);
  gchar* text = json_to_string(node, FALSE);
  std::string result = text;
  g_free(text);
  json_node_unref(node);
  return result;
}

namespace {

JsonNode* Member(JsonObject* object, const char* member, JsonNodeType type) {
  if (!object || !json_object_has_member(object, member)) return nullptr;
  JsonNode* node = json_object_get_member(object, member);
  return JSON_NODE_TYPE(node) == type ? node : nullptr;
}

}  // namespace

std::string JsonString(JsonObject* object, const char* member) {
  JsonNode* node = Member(object, member, JSON_NODE_VALUE);
  return node && json_node_get_value_type(node) == G_TYPE_STRING ? json_node_get_string(node) : "";
}

// A fraction or a quoted number gives 0 just like a missing member, so callers cannot tell a real
// 0 from these.
std::int64_t JsonInt(JsonObject* object, const char* member) {
  JsonNode* node = Member(object, member, JSON_NODE_VALUE);
  return node && json_node_get_value_type(node) == G_TYPE_INT64 ? json_node_get_int(node) : 0;
}

bool JsonBool(JsonObject* object, const char* member, bool otherwise) {
  JsonNode* node = Member(object, member, JSON_NODE_VALUE);
  return node && json_node_get_value_type(node) == G_TYPE_BOOLEAN ? json_node_get_boolean(node) : otherwise;
}

// The result is borrowed from object and must not be used after object is freed.
JsonObject* JsonChild(JsonObject* object, const char* member) {
  JsonNode* node = Member(object, member, JSON_NODE_OBJECT);
  return node ? json_node_get_object(node) : nullptr;
}

JsonArray* JsonList(JsonObject* object, const char* member) {
  JsonNode* node = Member(object, member, JSON_NODE_ARRAY);
  return node ? json_node_get_array(node) : nullptr;
}

}  // namespace quelvo::live
