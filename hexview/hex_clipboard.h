#pragma once
// The two clipboard forms of a run of bytes, as plain conversions. The exact
// form is the bytes themselves. The text form depends on the caret's column:
// in the character column one character per byte (printable ASCII as itself,
// else '.'), elsewhere two upper-case hex digits and a space per byte.
//
// The text carries no terminating zero: the system clipboard's text has
// none on Linux, and Qt adds the Windows text block's terminator itself.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// Characters of the text form of n bytes copied in `caret_mode`.
size_t clipboard_text_length(size_t n, int caret_mode);
// Writes clipboard_text_length(n, caret_mode) characters to `out`.
void write_clipboard_text(const uint8_t* bytes, size_t n, int caret_mode, char* out);
std::string clipboard_text(const uint8_t* bytes, size_t n, int caret_mode);

// The bytes a paste of clipboard text inserts: the text's bytes (UTF-8, as
// programs on Linux offer text) followed by exactly one zero byte, the
// terminator a Windows text block brings with it.
std::vector<uint8_t> paste_bytes_from_text(std::string_view utf8);

}  // namespace korvane
