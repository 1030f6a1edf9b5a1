#include "platform/text_escape.h"

#include "platform/hex_digits.h"

namespace korvane {
namespace {

// Length of the valid UTF-8 sequence starting at s[i] (RFC 3629: no overlong forms, no
// surrogates, nothing above U+10FFFF), 0 when there is none.
std::size_t utf8_sequence(std::string_view s, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b0 = byte(i);
    if (b0 < 0x80) return 1;
    std::size_t n;
    unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        n = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        n = 3;
        if (b0 == 0xE0) lo = 0xA0;
        if (b0 == 0xED) hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        n = 4;
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    if (s.size() - i < n) return 0;
    if (byte(i + 1) < lo || byte(i + 1) > hi) return 0;
    for (std::size_t k = 2; k < n; ++k) {
        if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
    }
    return n;
}

// Characters that change how the text around them is split or ordered: the line and paragraph
// separators (a reader splitting lines on them gets extra rows), the bidirectional marks,
// embeddings, overrides and isolates (a right-to-left override turns "fdp.exe" around), and the
// byte order mark. All are three-byte sequences.
bool is_layout_control(std::string_view s, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
    if (byte(0) == 0xEF) return byte(1) == 0xBB && byte(2) == 0xBF;  // U+FEFF
    if (byte(0) != 0xE2) return false;
    if (byte(1) == 0x80) {
        const unsigned char b = byte(2);
        return b == 0x8E || b == 0x8F || (b >= 0xA8 && b <= 0xAE);  // U+200E/F, U+2028..U+202E
    }
    return byte(1) == 0x81 && byte(2) >= 0xA6 && byte(2) <= 0xA9;  // U+2066..U+2069
}

}  // namespace

namespace {

std::string escape(std::string_view bytes, bool escape_backslash) {
    std::string out;
    out.reserve(bytes.size());
    const auto put_escape = [&](unsigned char b) {
        out += "\\x";
        out += kHexDigits[b >> 4];
        out += kHexDigits[b & 15];
    };
    for (std::size_t i = 0; i < bytes.size();) {
        const unsigned char b = static_cast<unsigned char>(bytes[i]);
        const std::size_t n = utf8_sequence(bytes, i);
        if (n == 0 || b < 0x20 || b == 0x7F || (b == '\\' && escape_backslash)) {
            put_escape(b);
            ++i;
        } else if ((n == 2 && b == 0xC2 && static_cast<unsigned char>(bytes[i + 1]) <= 0x9F) ||
                   (n == 3 && is_layout_control(bytes, i))) {
            // A C1 control (U+0080..U+009F) acts on a terminal like a C0 one ("\xC2\x9B" opens
            // a control sequence); separators and bidirectional controls change the rows and
            // the order a reader sees. Escaped bytewise, like every other escape.
            for (std::size_t k = 0; k < n; ++k)
                put_escape(static_cast<unsigned char>(bytes[i + k]));
            i += n;
        } else {
            out.append(bytes.substr(i, n));
            i += n;
        }
    }
    return out;
}

}  // namespace

std::string escape_text(std::string_view bytes) {
    return escape(bytes, false);
}

std::string escape_field(std::string_view bytes, bool keep_backslash) {
    return escape(bytes, !keep_backslash);
}

}  // namespace korvane

namespace korvane {

bool is_valid_utf8(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t n = utf8_sequence(bytes, i);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

}  // namespace korvane
