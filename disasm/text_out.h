#pragma once
// Bounded, allocation-free appends into the fixed text fields of a
// DecodedInstruction. Every call keeps the field NUL-terminated and never
// writes past it; text that does not fit is cut. These are the decoder's hot
// path, so the hex writers are hand-rolled instead of going through snprintf.

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace text_out {

inline constexpr char kHexDigits[] = "0123456789ABCDEF";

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

template <size_t N> inline void put_hex2(char (&dst)[N], uint32_t v) { put_hex(dst, v & 0xFF, 2); }
template <size_t N> inline void put_hex4(char (&dst)[N], uint32_t v) { put_hex(dst, v & 0xFFFF, 4); }
template <size_t N> inline void put_hex8(char (&dst)[N], uint32_t v) { put_hex(dst, v, 8); }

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
