/*
 * Prints a translated failure line on stderr and passes the exit code through.
 */
#include "cli/exit_codes.h"

#include <cstdio>
#include <string>

#include "platform/translation.h"

namespace korvane {

int fail(std::string_view command, std::string_view message, int code) {
    const std::string shown = ui_message(message);  // the program's texts in it, translated
    // The precision bounds the read: a string_view may lack a terminating null.
    std::fprintf(stderr, "korvane-cli %.*s: %s\n", static_cast<int>(command.size()), command.data(),
                 shown.c_str());
    return code;
}

}  // namespace korvane
