#pragma once
// The exit codes every command shares, and the one way a command reports a failure on stderr.
//
//   0  success, or something was found
//   1  nothing was found, or a problem was reported (unreadable input, output that could not
//      be written, input the command cannot use)
//   2  usage errors: a malformed option value (--hex, --start, --limit...), a missing or
//      excess argument; CLI11's own parse errors exit 2 in main as well

#include <string_view>

namespace korvane {

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitNothingFound = 1;
inline constexpr int kExitProblem = 1;
inline constexpr int kExitUsage = 2;

// "korvane-cli COMMAND: MESSAGE" on stderr; returns `code`. The message is printed as given:
// names from files in it are escaped by the caller.
int fail(std::string_view command, std::string_view message, int code = kExitProblem);

// fail() with kExitUsage.
inline int usage_error(std::string_view command, std::string_view message) {
    return fail(command, message, kExitUsage);
}

}  // namespace korvane
