// Function names for imports by ordinal from the few system modules whose exports programs
// commonly take by number (the import hash names them, as pefile's ordinal tables do).
#pragma once

#include <cstdint>
#include <string_view>

namespace korvane {

// The name module_lower (a module name in lower case, "ws2_32.dll") exports at `ordinal`, or
// nullptr when the module or the ordinal is not in the tables.
const char* known_ordinal_name(std::string_view module_lower, std::uint16_t ordinal);

}  // namespace korvane
