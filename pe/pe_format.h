// The number formats of the PE views, as the printf formats they stand for.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "pe/pe_image.h"
#include "pe/pe_texts.h"
#include "platform/hex_digits.h"
#include "platform/text_decode.h"

namespace korvane::pe_format {

// "0x%x": lower-case hexadecimal with the prefix, no leading zeros.
// 64-bit fields (PE32+ ImageBase, stack and heap sizes) print every digit they have.
inline std::string hex(std::uint64_t v) {
    static const char digits[] = "0123456789abcdef";
    char text[19];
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

// "%u": a 32-bit field printed without sign (the checksum).
inline std::string unsigned_decimal(std::uint64_t v) {
    return std::to_string(v);
}

// A time stamp (seconds since 1970-01-01 UTC) as "YYYY-MM-DD hh:mm:ss UTC (0x%x)".
inline std::string utc_time(std::uint32_t seconds) {
    // Days to a civil date (the proleptic Gregorian calendar), as in H. Hinnant's algorithm.
    const std::int64_t z = seconds / 86400 + 719468;
    const std::int64_t era = z / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const std::int64_t day = doy - (153 * mp + 2) / 5 + 1;
    const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
    const std::int64_t year = yoe + era * 400 + (month <= 2);
    const std::uint32_t in_day = seconds % 86400;
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02u:%02u:%02u UTC (", static_cast<int>(year),
                  static_cast<int>(month), static_cast<int>(day), in_day / 3600, in_day / 60 % 60,
                  in_day % 60);
    return text + hex(seconds) + ")";
}

// A name from the file as the views show it: GBK decoded where it is not UTF-8, a cut name
// marked, an absent one as the absent text. Not escaped: the CLI and the GUI escape what they
// show.
inline std::string shown_name(const std::optional<PeName>& name) {
    if (!name) return pe_texts::kOutsideFile;
    std::string text = decode_name(name->bytes);
    if (name->cut) text += pe_texts::kNameCut;
    return text;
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
