// Upper-case hexadecimal pairs of every byte value, for the tools' text builders.
#pragma once

#include <array>
#include <cstdint>

#include "platform/hex_digits.h"

namespace korvane {

struct HexPairs {
    std::array<char, 512> chars;  // byte b is chars[2 * b], chars[2 * b + 1]
    const char* of(std::uint8_t b) const { return &chars[2u * b]; }
};

inline constexpr HexPairs kHexPairs = [] {
    HexPairs t{};
    for (unsigned b = 0; b < 256; ++b) {
        t.chars[2 * b] = kHexDigits[b >> 4];
        t.chars[2 * b + 1] = kHexDigits[b & 15];
    }
    return t;
}();

}  // namespace korvane
