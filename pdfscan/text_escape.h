// Texts copied from files or file names, made safe to print.
#pragma once

#include <string>
#include <string_view>

namespace korvane {

// Valid UTF-8 stays as it is; control characters (below 0x20, 0x7F, and the C1 controls
// U+0080..U+009F, written bytewise as "\xC2\x80".."\xC2\x9F") and every byte that is not part
// of a valid UTF-8 sequence become "\xHH" with two upper-case hex digits.
std::string escape_text(std::string_view bytes);

}  // namespace korvane
