// Key search for the XOR decode tool: given a file's bytes and a text the decoded file should
// contain, finds every offset where one of the tool's schedules, with some operand, turns the
// bytes there into the text, and the operand that does it.
//
// Each schedule's key follows from the bytes and the text directly: plain XOR's key bytes are
// the bytes XOR the text, which must repeat with the unit's period; the stepping methods' start
// value is the first of those minus (plus) the position, which must then hold for every byte.
// So the file is passed over once per schedule, not once per key. Keys apply exactly as the
// decode tool applies them: units counted from position 0 of the file, the operand's bytes in
// written order, the stepping key at position i being the start value plus or minus i.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "tools/xor_decode.h"

namespace korvane {

struct XorSearchHit {
    std::size_t offset = 0;
    DecodeSchedule schedule;  // the operand as the decode tool takes it, applied from position 0
};

// The schedules a search tries, in the order hits at one offset are reported.
enum class SearchSchedule : unsigned {
    xor_byte,
    xor_word,
    xor_double_word,
    incrementing,
    decrementing
};
inline constexpr unsigned kSearchScheduleCount = 5;

struct XorSearchOptions {
    bool schedules[kSearchScheduleCount] = {true, true, true, true, true};
    // Plain XOR with an all-zero operand is the text stored as it is: reported only when asked.
    bool include_plain = false;
};

DecodeSchedule schedule_of(SearchSchedule s, std::uint32_t operand = 0);
const char* schedule_name(SearchSchedule s);  // "xor byte", ..., "inc", "dec"

// Bytes of text a schedule needs to determine its key: 1, 2 or 4 for plain XOR, 1 for the
// stepping methods. A schedule asked for with a shorter text is left out of the search.
std::size_t key_length(SearchSchedule s);

// Calls on_hit for every hit in file order (at one offset, in SearchSchedule order) until it
// returns false. A plain-XOR hit that a narrower width also being searched explains (the byte
// key 41 fits the word key 4141) is reported only at the narrowest. An empty text finds nothing.
// Returns the number of hits reported.
std::size_t xor_search(std::span<const std::uint8_t> file, std::span<const std::uint8_t> text,
                       const XorSearchOptions& options,
                       const std::function<bool(const XorSearchHit&)>& on_hit);

// The same over a window of a larger input (read block by block): `file` holds the input's bytes
// from offset `base` on, and only offsets from base + first on are searched (the window before
// covered those below, as far as a whole text fitted in it). Hits are reported with their input
// offsets and the keys that decode the whole input from its position 0. `stopped`, when given,
// tells whether on_hit ended the search.
std::size_t xor_search_window(std::span<const std::uint8_t> file, std::uint64_t base,
                              std::size_t first, std::span<const std::uint8_t> text,
                              const XorSearchOptions& options,
                              const std::function<bool(const XorSearchHit&)>& on_hit,
                              bool* stopped = nullptr);

// The schedule that decodes a buffer starting at `offset` of the file as `schedule` decodes the
// file from position 0 (the unit's phase rotated into the operand, the stepping start moved on).
DecodeSchedule schedule_at(const DecodeSchedule& schedule, std::size_t offset);

// The operand as the decode tool takes it: 2, 4 or 8 upper-case hex digits.
std::string operand_text(const DecodeSchedule& schedule);

// Printable ASCII as it is; control bytes, bytes from 0x7F on and the backslash as "\xHH".
std::string escape_bytes(std::span<const std::uint8_t> bytes);

}  // namespace korvane
