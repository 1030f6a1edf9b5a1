#pragma once
// Bounded, allocation-free appends into the fixed text fields of a
// DecodedInstruction. Nothing here writes past a field; text that does not
// fit is cut. These are the decoder's hot path, so the hex writers are
// hand-rolled instead of going through snprintf.

#include <bit>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/hex_digits.h"

namespace korvane {

namespace text_out {

// "00".."FF" by byte value: a byte takes one two-character copy instead of
// two shifts, masks and lookups.
struct HexPairs {
    char pair[256][2] = {};
    constexpr HexPairs() {
        for (int v = 0; v < 256; ++v) {
            pair[v][0] = kHexDigits[v >> 4];
            pair[v][1] = kHexDigits[v & 0xF];
        }
    }
};
inline constexpr HexPairs kHexPairs;

// Eight hex digits of v, most significant first, as the bytes of a word in
// memory order: each nibble is spread to a byte, turned into '0'-'9' or
// 'A'-'F' with no lookup, and the word's bytes reversed into text order.
inline uint64_t hex8_word(uint32_t v) {
    uint64_t x = v;
    x = (x | (x << 16)) & 0x0000FFFF0000FFFFull;
    x = (x | (x << 8)) & 0x00FF00FF00FF00FFull;
    x = (x | (x << 4)) & 0x0F0F0F0F0F0F0F0Full;  // byte i: nibble i
    const uint64_t letters = ((x + 0x0606060606060606ull) >> 4) & 0x0101010101010101ull;
    x += 0x3030303030303030ull + letters * ('A' - '0' - 10);
    if constexpr (std::endian::native == std::endian::little) x = __builtin_bswap64(x);
    return x;
}

// The free functions below keep the field NUL-terminated after every call;
// they cost a strlen each, so runs of appends go through TextCursor instead.

template <size_t N>
inline void put(char (&dst)[N], const char* s) {
    size_t len = std::strlen(dst);
    size_t n = std::strlen(s);
    if (n > N - 1 - len) n = N - 1 - len;
    std::memcpy(dst + len, s, n);
    dst[len + n] = '\0';
}

template <size_t N>
inline void set(char (&dst)[N], const char* s) {
    dst[0] = '\0';
    put(dst, s);
}

// Appends `digits` upper-case hex digits of v (most significant first).
template <size_t N>
inline void put_hex(char (&dst)[N], uint32_t v, int digits) {
    char buf[8];
    for (int i = digits - 1; i >= 0; --i) {
        buf[i] = kHexDigits[v & 0xF];
        v >>= 4;
    }
    size_t len = std::strlen(dst);
    size_t n = static_cast<size_t>(digits);
    if (n > N - 1 - len) n = N - 1 - len;
    std::memcpy(dst + len, buf, n);
    dst[len + n] = '\0';
}

template <size_t N>
inline void put_hex2(char (&dst)[N], uint32_t v) {
    put_hex(dst, v & 0xFF, 2);
}
template <size_t N>
inline void put_hex4(char (&dst)[N], uint32_t v) {
    put_hex(dst, v & 0xFFFF, 4);
}
template <size_t N>
inline void put_hex8(char (&dst)[N], uint32_t v) {
    put_hex(dst, v, 8);
}

// printf-style append for the rare, irregular forms (not for hot paths).
template <size_t N>
inline void putf(char (&dst)[N], const char* fmt, ...) {
    size_t len = std::strlen(dst);
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(dst + len, N - len, fmt, ap);
    va_end(ap);
}

}  // namespace text_out

// Appends to a fixed text field through a moving pointer, so that a run of
// appends costs one strlen instead of one per piece. Never writes past the
// field; text that does not fit is cut. finish() writes the terminating NUL
// and must be called before the field is read or appended to otherwise.
// Every writer returns the cursor, so a short piece of text reads as one
// chain.
class TextCursor {
public:
    template <size_t N>
    static TextCursor append_to(char (&field)[N]) {
        // Most fields are still empty when a run of appends starts.
        return TextCursor(field + (field[0] ? std::strlen(field) : 0), field + N - 1);
    }
    template <size_t N>
    static TextCursor replace(char (&field)[N]) {
        return TextCursor(field, field + N - 1);
    }

    TextCursor& put(const char* s) {
        // Locals: a char store could alias the members, which would force a
        // reload of both for every character.
        char* p = m_p;
        char* const end = m_end;
        while (*s != '\0' && p < end) *p++ = *s++;
        m_p = p;
        return *this;
    }
    // A name stored padded to `padded` bytes: one fixed-size copy of the
    // padding when there is room for it, `n` characters kept.
    TextCursor& put_padded(const char* s, size_t n, size_t padded) {
        if (static_cast<size_t>(m_end - m_p) >= padded) {
            std::memcpy(m_p, s, padded);
            m_p += n;
            return *this;
        }
        for (size_t i = 0; i < n && m_p < m_end; ++i) *m_p++ = s[i];
        return *this;
    }
    TextCursor& put_char(char c) {
        if (m_p < m_end) *m_p++ = c;
        return *this;
    }
    // `digits` upper-case hex digits of v, most significant first.
    TextCursor& put_hex(uint32_t v, int digits) {
        char* p = m_p;
        char* const end = m_end;
        for (int shift = (digits - 1) * 4; shift >= 0 && p < end; shift -= 4)
            *p++ = kHexDigits[(v >> shift) & 0xF];
        m_p = p;
        return *this;
    }
    TextCursor& put_hex2(uint32_t v) {
        if (m_end - m_p < 2) return put_hex(v & 0xFF, 2);
        std::memcpy(m_p, text_out::kHexPairs.pair[v & 0xFF], 2);
        m_p += 2;
        return *this;
    }
    TextCursor& put_hex4(uint32_t v) { return put_hex2(v >> 8).put_hex2(v); }
    // Always inline: its callers are the hot listing writers, where a call
    // for eight digits cost more than the store.
    [[gnu::always_inline]] TextCursor& put_hex8(uint32_t v) {
        if (m_end - m_p < 8)
            return put_hex2(v >> 24).put_hex2(v >> 16).put_hex2(v >> 8).put_hex2(v);
        const uint64_t w = text_out::hex8_word(v);  // one store for the eight digits
        std::memcpy(m_p, &w, 8);
        m_p += 8;
        return *this;
    }
    // Two hex digits per byte, in the order the bytes stand in the code.
    TextCursor& put_bytes(const uint8_t* bytes, int count) {
        for (int i = 0; i < count; ++i) put_hex2(bytes[i]);
        return *this;
    }
    // A signed byte: "-" and the magnitude for bit 7 set, else `plus` (which
    // may be "" or "+") and the byte.
    TextCursor& put_signed8(uint8_t b, const char* plus) {
        if (b & 0x80) return put_char('-').put_hex2(0x100u - b);
        return put(plus).put_hex2(b);
    }
    void finish() { *m_p = '\0'; }

private:
    TextCursor(char* p, char* end) : m_p(p), m_end(end) {}
    char* m_p;
    char* m_end;
};

}  // namespace korvane
