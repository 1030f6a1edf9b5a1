/*
 * Converts runs of bytes to clipboard text and wraps clipboard contents for pasting. The text
 * length is computed apart from the writing, so a caller can supply its own memory; clipboard_text
 * joins the two. A HexPaste only borrows its bytes, and paste_bytes makes an owned copy.
 */
#include "hexview/hex_clipboard.h"

#include "hexview/hex_layout.h"
#include "hexview/hex_model.h"
#include "platform/hex_digits.h"

namespace korvane {

size_t clipboard_text_length(size_t n, int caret_mode) {
    // Each byte takes two digits and a space, the last one included, so 4 bytes give 12
    // characters.
    return caret_mode == kCaretChar ? n : 3 * n;
}

void write_clipboard_text(const uint8_t* bytes, size_t n, int caret_mode, char* out) {
    if (caret_mode == kCaretChar) {
        for (size_t i = 0; i < n; ++i) out[i] = hex_display_char(bytes[i]);
        return;
    }
    for (size_t i = 0; i < n; ++i) {
        *out++ = kHexDigits[bytes[i] >> 4];
        *out++ = kHexDigits[bytes[i] & 0xF];
        *out++ = ' ';
    }
}

std::string yara_hex_string(const uint8_t* bytes, size_t n) {
    if (n == 0) return std::string();
    std::string text;
    // One brace, three characters a byte and the closing " }": 4D 5A gives "{ 4D 5A }", 3 * 2 + 3
    // = 9 characters.
    text.reserve(3 * n + 3);
    text += '{';
    for (size_t i = 0; i < n; ++i) {
        text += ' ';
        text += kHexDigits[bytes[i] >> 4];
        text += kHexDigits[bytes[i] & 0xF];
    }
    text += " }";
    return text;
}

std::string clipboard_text(const uint8_t* bytes, size_t n, int caret_mode) {
    std::string text(clipboard_text_length(n, caret_mode), '\0');
    write_clipboard_text(bytes, n, caret_mode, text.data());
    return text;
}

HexPaste paste_of_exact(const uint8_t* bytes, size_t n) {
    return HexPaste{bytes, n, false};
}

HexPaste paste_of_text(std::string_view utf8) {
    // The view's memory must outlive the returned HexPaste.
    return HexPaste{reinterpret_cast<const uint8_t*>(utf8.data()), utf8.size(), false};
}

std::vector<uint8_t> paste_bytes(const HexPaste& paste) {
    std::vector<uint8_t> bytes(paste.bytes, paste.bytes + paste.size);
    if (paste.zero_after) bytes.push_back(0);
    return bytes;
}

std::vector<uint8_t> paste_bytes_from_text(std::string_view utf8) {
    return paste_bytes(paste_of_text(utf8));
}

}  // namespace korvane
