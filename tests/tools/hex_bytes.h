// Byte buffers written as hex pairs in the tests ("00 C3 FF").
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Converts hex text to bytes and back; hex_text writes the spaced uppercase form that hex_bytes
// reads.
inline std::vector<std::uint8_t> hex_bytes(const std::string& text) {
    std::vector<std::uint8_t> out;
    unsigned value = 0;
    int digits = 0;
    for (char c : text) {
        int d = -1;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        // Other characters are skipped even inside a pair, so "C 3" gives C3.
        if (d < 0) continue;
        value = value << 4 | static_cast<unsigned>(d);
        if (++digits == 2) {
            out.push_back(static_cast<std::uint8_t>(value));
            value = 0;
            digits = 0;
        }
    }
    // A digit without a partner is dropped: "00 C" gives one byte.
    return out;
}

inline std::string hex_text(const std::vector<std::uint8_t>& bytes) {
    std::string out;
    char pair[4];
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Only the first byte goes without a leading space; the others fill pair, terminator
        // included.
        std::snprintf(pair, sizeof pair, i ? " %02X" : "%02X", bytes[i]);
        out += pair;
    }
    return out;
}
