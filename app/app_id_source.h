// Where the application id comes from. The command line is readable by every local user
// (/proc/PID/cmdline), so a host that can keeps the id out of it: with "-" as the fourth argument,
// the id comes from the file descriptor that QUELVO_APPID_FD names (its first line; the descriptor is
// closed), or else from QUELVO_APPID. Both are removed from the environment once read, so that
// nothing the program starts inherits them. An id given as the argument is wiped from the process's argument
// memory as soon as it has been copied, so that it shows there only for the first moments.
#pragma once

#include <optional>
#include <string>

// The application id for this fourth argument (which is wiped when it holds the id); nothing, with
// why in problem, when "-" finds none.
std::optional<std::string> TakeApplicationId(char* argument, std::string& problem);
