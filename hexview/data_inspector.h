// The data inspector's fields: the bytes at one offset read as integers of 8 to 64 bits in both
// byte orders, floats, times, a GUID and a character, and a typed value turned back into bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

struct InspectorFieldInfo {
    std::string_view key;  // the json key: "u8", "i16le", "f64be", "unix32", "guid", ...
    std::size_t width;     // bytes the field reads
    bool writable;         // a typed value can be written back
};

// Every field, in the order the inspector shows them.
std::span<const InspectorFieldInfo> inspector_fields();

struct InspectorValue {
    std::string_view key;
    std::optional<std::string> text;  // none when fewer bytes than the field's width remain
};

// `bytes` are the bytes from the offset on (at most 16 are read). Numbers are decimal; floats are
// written as Python's repr writes them (shortest text that reads back the same value); times are
// UTC as "YYYY-MM-DDTHH:MM:SSZ" (unix32 is a signed 32-bit count of seconds, unix64 a signed
// 64-bit one, filetime 100 ns units since 1601), "dosdatetime" the FAT time word then date word as
// "YYYY-MM-DDTHH:MM:SS" (no zone); "guid" in upper case with the first three fields little-endian;
// "utf8" and "utf16le" one character as "U+XXXX" and, unless it is a control character, the
// character itself in UTF-8 after a blank (shown escaped where the CLI prints text).
// A value that cannot be a date or a character reads "invalid".
std::vector<InspectorValue> inspect_bytes(std::span<const std::uint8_t> bytes);

// The bytes that make `text` the value of the field `key`, or an error message (empty on
// success). Integers take decimal or 0x hex and must fit the field; floats take what strtod
// reads; unix32, unix64 and filetime take "YYYY-MM-DDTHH:MM:SSZ"; guid takes 32 hex digits with
// optional '-' and braces.
std::string encode_inspector_value(std::string_view key, std::string_view text,
                                   std::vector<std::uint8_t>& bytes);

// Python's repr of a double ("1.0", "1e-05", "1.5e+16", "inf", "nan").
std::string python_float_repr(double value);

// A UTC time from seconds since 1970, or none outside the years 1..9999.
std::optional<std::string> utc_text(std::int64_t seconds);

}  // namespace korvane
