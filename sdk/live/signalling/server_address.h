// The channel servers' addresses as the user gives them, and the address one connection asks for.
#pragma once

#include <string>
#include <vector>

namespace quelvo::live {

// The addresses of a comma-separated list, in its order, without the blanks around them; empty
// entries are left out.
std::vector<std::string> ServerList(const std::string& commaSeparated);

// url asking for the room: the query parameter room=<room> added (in place of one it had), so that a
// proxy in front of several servers puts every connection for one room on one server. A server
// reached directly ignores it. url as it was when room is empty or url cannot be parsed.
std::string WithRoom(const std::string& url, const std::string& room);

}  // namespace quelvo::live
