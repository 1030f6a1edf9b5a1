// The number formats of the PE views, as the printf formats they stand for.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "pe/pe_texts.h"
#include "platform/hex_digits.h"

namespace korvane::pe_format {

// "0x%x": lower-case hexadecimal with the prefix, no leading zeros.
inline std::string hex(std::uint32_t v) {
    static const char digits[] = "0123456789abcdef";
    char text[11];
    int at = sizeof text;
    do {
        text[--at] = digits[v & 0xF];
        v >>= 4;
    } while (v);
    text[--at] = 'x';
    text[--at] = '0';
    return std::string(text + at, text + sizeof text);
}

// "%d" of a 32-bit field: printed as a signed number (0x80000000 is "-2147483648").
inline std::string signed_decimal(std::uint32_t v) {
    return std::to_string(static_cast<std::int32_t>(v));
}

// "%d.%d" of two fields widened without sign.
inline std::string version(std::uint32_t major, std::uint32_t minor) {
    return std::to_string(major) + "." + std::to_string(minor);
}

// "%02X " of one byte.
inline std::string byte_hex(std::uint8_t b) {
    return {kHexDigits[b >> 4], kHexDigits[b & 0xF], ' '};
}

// A field shown through `format`, or the absent text when it lies outside the file.
template <class T, class Format>
std::string or_outside(const std::optional<T>& field, Format format) {
    return field ? format(*field) : std::string(pe_texts::kOutsideFile);
}

}  // namespace korvane::pe_format
