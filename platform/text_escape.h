// Texts copied from files or file names, made safe to print.
#pragma once

#include <string>
#include <string_view>

namespace korvane {

// Valid UTF-8 stays as it is; control characters (below 0x20, 0x7F, and the C1 controls
// U+0080..U+009F, written bytewise as "\xC2\x80".."\xC2\x9F"), the line and paragraph
// separators U+2028/U+2029, the bidirectional controls U+200E, U+200F, U+202A..U+202E and
// U+2066..U+2069, the byte order mark U+FEFF (each bytewise as well), and every byte that is not
// part of a valid UTF-8 sequence become "\xHH" with two upper-case hex digits.
std::string escape_text(std::string_view bytes);

// As escape_text, and a backslash becomes "\x5C" too, so that every backslash of the result
// begins an escape: a literal "\x41" in a file reads "\x5Cx41", not the escaped byte "A".
// For output formats. `keep_backslash` leaves backslashes as they stand, for the path
// separator of Windows paths (a name there cannot hold one).
std::string escape_field(std::string_view bytes, bool keep_backslash = false);

}  // namespace korvane

namespace korvane {

// True when every byte belongs to a valid UTF-8 sequence (RFC 3629).
bool is_valid_utf8(std::string_view bytes);

}  // namespace korvane
