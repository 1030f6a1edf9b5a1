#pragma once
// Parsing of the command line's own texts: hex byte strings and numbers.

#include <cstdint>
#include <string>
#include <vector>

namespace korvane {

// "55 8B EC" or "558BEC": pairs of hex digits, blanks allowed between pairs.
// Appends the bytes to `out`; on a bad pair returns false with `error` set.
bool parse_hex(const std::string& text, std::vector<uint8_t>& out, std::string& error);

// Decimal, or hexadecimal with 0x; false for anything else or on overflow.
bool parse_number(const std::string& text, uint64_t& value);

}  // namespace korvane
