/*
 * Splits the user's server list into addresses and writes the room into an address's query. Both
 * functions are pure text work: they open no connection, and bad input comes back empty or
 * unchanged instead of as an error.
 */
#include "live/signalling/server_address.h"

#include <glib.h>

#include <sstream>

namespace quelvo::live {
namespace {

std::string Trimmed(const std::string& text) {
  const char* blanks = " \t\r\n";
  std::size_t first = text.find_first_not_of(blanks);
  if (first == std::string::npos) return "";
  // For " ab " first is 1 and the last non-blank is 2, so 2 - 1 + 1 = 2 characters are kept.
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

}  // namespace

std::vector<std::string> ServerList(const std::string& commaSeparated) {
  std::vector<std::string> addresses;
  std::istringstream list(commaSeparated);
  for (std::string entry; std::getline(list, entry, ',');)
    if (std::string address = Trimmed(entry); !address.empty()) addresses.push_back(address);
  return addresses;
}

std::string WithRoom(const std::string& url, const std::string& room) {
  if (room.empty()) return url;
  GUri* uri = g_uri_parse(url.c_str(), G_URI_FLAGS_ENCODED, nullptr);
  if (!uri) return url;
  std::string query;
  if (const char* old = g_uri_get_query(uri)) {
    std::istringstream parameters(old);
    for (std::string parameter; std::getline(parameters, parameter, '&');)
      if (!parameter.empty() && parameter != "room" && parameter.rfind("room=", 0) != 0) query += parameter + "&";
  }
  // Escapes reserved characters too: a room "a&b" becomes "a%26b" and cannot start a second
  // parameter.
  char* escaped = g_uri_escape_string(room.c_str(), nullptr, FALSE);
  query += std::string("room=") + escaped;
  g_free(escaped);
  const char* path = g_uri_get_path(uri);
  char* joined = g_uri_join(G_URI_FLAGS_ENCODED, g_uri_get_scheme(uri), g_uri_get_userinfo(uri), g_uri_get_host(uri),
                            g_uri_get_port(uri), *path ? path : "/", query.c_str(), g_uri_get_fragment(uri));
  // Released only after the join, since path and the other parts point into uri.
  g_uri_unref(uri);
  std::string result = joined;
  g_free(joined);
  return result;
}

}  // namespace quelvo::live
