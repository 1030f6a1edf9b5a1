#pragma once
// Parsing of the command line's own texts: hex byte strings and numbers. A malformed value is a
// usage error (exit 2) in every command.

#include <cstdint>
#include <string>
#include <vector>

#include "hexview/byte_search.h"

namespace korvane {

// find's --hex: as parse_hex, "??" for any byte allowed; an empty pattern is refused.
bool parse_hex_pattern_arg(const std::string& text, SearchPattern& out, std::string& error);

// "55 8B EC" or "558BEC": pairs of hex digits, blanks allowed between pairs; read by the hex
// view's own pattern parser, so that every command (find too) takes and refuses the same texts
// with the same messages. Only find takes "??" for any byte; here it is refused. An empty or
// blank text gives no bytes. Appends the bytes to `out`; on a bad pair returns false with
// `error` set to the message and the character it concerns.
bool parse_hex(const std::string& text, std::vector<uint8_t>& out, std::string& error);

// Decimal, or hexadecimal with 0x; false for anything else or on overflow.
bool parse_number(const std::string& text, uint64_t& value);

// --limit N for the commands that print matches: decimal or 0x hex. 0 prints none (grep's
// -m 0), the command then exits 1 as for no match. On a bad value `error` is set.
bool parse_limit(const std::string& text, uint64_t& limit, std::string& error);

}  // namespace korvane
