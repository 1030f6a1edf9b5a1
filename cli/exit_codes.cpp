#include "cli/exit_codes.h"

#include <cstdio>

namespace korvane {

int fail(std::string_view command, std::string_view message, int code) {
    std::fprintf(stderr, "korvane-cli %.*s: %.*s\n", static_cast<int>(command.size()),
                 command.data(), static_cast<int>(message.size()), message.data());
    return code;
}

}  // namespace korvane
