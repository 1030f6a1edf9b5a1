#pragma once
// Hexadecimal digits both ways: every hex writer (listings, the hex view,
// escaped bytes in the command line's output) takes its upper-case digits
// from here, and every hex reader (byte arguments, "#xx" in PDF names) its
// digit values.

namespace korvane {

inline constexpr char kHexDigits[] = "0123456789ABCDEF";

// The value of a hexadecimal digit of either case; -1 for any other byte.
inline constexpr int hex_digit_value(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace korvane
