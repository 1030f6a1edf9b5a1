/*
 * Keeps the program's version string in one place.
 */
#include "cli/version.h"

namespace korvane {

const char* program_version() {
    return "1.0";
}

}  // namespace korvane
