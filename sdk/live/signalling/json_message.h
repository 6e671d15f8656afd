// JSON messages of the signalling protocol, built and read with json-glib.
#pragma once

#include <json-glib/json-glib.h>

#include <cstdint>
#include <memory>
#include <string>

namespace quelvo::live {

struct JsonObjectFree {
  void operator()(JsonObject* object) const { json_object_unref(object); }
};
// An owned JSON object.
using JsonPtr = std::unique_ptr<JsonObject, JsonObjectFree>;

inline JsonPtr NewJson() { return JsonPtr(json_object_new()); }
// The deepest nesting of arrays and objects read; the protocol's messages stay far below it.
constexpr int kMaxJsonDepth = 32;
// nullptr when text is not a JSON object, nests deeper than kMaxJsonDepth, or holds outside its
// strings what JSON does not write there (other quotes, comments).
JsonPtr ParseJson(const char* text, std::size_t length);
std::string JsonText(JsonObject* object);

// Readers that answer a default when the member is missing or of another type.
std::string JsonString(JsonObject* object, const char* member);
std::int64_t JsonInt(JsonObject* object, const char* member);
bool JsonBool(JsonObject* object, const char* member, bool otherwise);
JsonObject* JsonChild(JsonObject* object, const char* member);  // borrowed
JsonArray* JsonList(JsonObject* object, const char* member);    // borrowed

}  // namespace quelvo::live
