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

// The bytes as a YARA hex string, "{ 4D 5A 90 00 }", ready for a rule's strings section; empty
// for no bytes (YARA has no empty hex string).
std::string yara_hex_string(const uint8_t* bytes, size_t n);
// The longest selection copied as a YARA hex string: a rule string is a signature, not a file,
// and three characters a byte of a 2 GiB view would not fit the clipboard.
inline constexpr size_t kYaraHexStringMaxBytes = size_t{1} << 20;

// What a paste inserts, without a copy of the clipboard's block: the exact
// bytes as they are, or clipboard text as its bytes (UTF-8, as programs on
// Linux offer text) and nothing more: a terminating zero is not part of the
// text another program copied. `zero_after` adds one zero byte after them;
// no paste of this view sets it any more.
struct HexPaste {
    const uint8_t* bytes = nullptr;
    size_t size = 0;
    bool zero_after = false;
    size_t length() const { return size + (zero_after ? 1 : 0); }
};
HexPaste paste_of_exact(const uint8_t* bytes, size_t n);
HexPaste paste_of_text(std::string_view utf8);
// The inserted bytes themselves.
std::vector<uint8_t> paste_bytes(const HexPaste& paste);
std::vector<uint8_t> paste_bytes_from_text(std::string_view utf8);

}  // namespace korvane
