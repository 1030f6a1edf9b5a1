#pragma once
// Finding a byte pattern in a buffer: hex bytes with "??" for any byte, or
// text matched as its UTF-8 bytes, optionally ignoring the case of ASCII
// letters. Every match start is reported, overlapping ones included.
//
// The search filters candidates with SIMD compares of two of the pattern's
// fixed bytes (the rarest ones, so that few candidates survive) and checks
// each candidate in full; it never reads outside [data, data + size).

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

struct SearchPattern {
    std::vector<uint8_t> bytes;  // wildcard positions hold 0
    std::vector<uint8_t> fixed;  // 1 where the byte must match, 0 for "??"
    bool ignore_case = false;    // ASCII letters match either case
    size_t size() const { return bytes.size(); }
    bool empty() const { return bytes.empty(); }
};

enum class PatternError {
    none,
    empty,      // no byte at all
    odd_digit,  // a hex digit without its pair
    bad_char,   // neither a hex digit, "??" nor a blank
};

struct ParsedPattern {
    SearchPattern pattern;
    PatternError error = PatternError::none;
    size_t error_at = 0;  // character index of the error in the input
};

// "4D 5A ?? 00", "4d5a??00": pairs of hex digits (either case) or "??",
// blanks allowed between pairs.
ParsedPattern parse_hex_pattern(std::string_view text);
// The text's bytes; with match_case false, ASCII letters match either case.
SearchPattern text_pattern(std::string_view utf8, bool match_case);

// Whether the pattern matches at data[at ...]; at + size() must be <= size.
bool matches_at(const uint8_t* data, size_t at, const SearchPattern& pattern);

inline constexpr int64_t kNoMatch = -1;

// Every match start in [from, to) (matches may run past `to` but not past
// `size`), in increasing order. `visit(offset)` returns false to stop. A set
// `cancel` flag stops the search between blocks; the result is then
// incomplete and the function returns false.
template <class Visit>
bool for_each_match(const uint8_t* data, size_t size, size_t from, size_t to,
                    const SearchPattern& pattern, Visit&& visit,
                    const std::atomic<bool>* cancel = nullptr);

// The first match starting at or after `from`, or kNoMatch.
int64_t find_next(const uint8_t* data, size_t size, size_t from, const SearchPattern& pattern,
                  const std::atomic<bool>* cancel = nullptr);
// The last match starting before `before`, or kNoMatch.
int64_t find_prev(const uint8_t* data, size_t size, size_t before, const SearchPattern& pattern,
                  const std::atomic<bool>* cancel = nullptr);
// Number of matches, counting at most `limit`.
size_t count_matches(const uint8_t* data, size_t size, const SearchPattern& pattern, size_t limit);

// --- implementation details shared by the template ---------------------------

namespace search_detail {

// The block size between cancel checks.
inline constexpr size_t kBlock = size_t{1} << 20;

// A prepared pattern: the two filter positions and their bytes.
struct Plan {
    const SearchPattern* pattern = nullptr;
    size_t first = 0, second = 0;  // positions of the filter bytes (second == first when only one)
    uint8_t first_byte = 0, second_byte = 0;
    bool first_fold = false, second_fold = false;  // compare with the case bit set
    bool any = false;                              // no fixed byte: every position matches
    bool plain = false;                            // no wildcard and no case folding: memcmp checks
};
Plan make_plan(const SearchPattern& pattern);

// Appends the match starts in [from, to) to out (to - from <= kBlock);
// from + pattern size <= size.
void find_in_block(const uint8_t* data, size_t size, size_t from, size_t to, const Plan& plan,
                   std::vector<size_t>& out);

}  // namespace search_detail

template <class Visit>
bool for_each_match(const uint8_t* data, size_t size, size_t from, size_t to,
                    const SearchPattern& pattern, Visit&& visit, const std::atomic<bool>* cancel) {
    const size_t m = pattern.size();
    if (m == 0 || m > size) return true;
    const size_t last_start = size - m;  // the last start a match can have
    if (to > last_start + 1) to = last_start + 1;
    if (from >= to) return true;
    const search_detail::Plan plan = search_detail::make_plan(pattern);
    std::vector<size_t> found;
    for (size_t start = from; start < to;) {
        if (cancel && cancel->load(std::memory_order_relaxed)) return false;
        const size_t end = to - start > search_detail::kBlock ? start + search_detail::kBlock : to;
        found.clear();
        search_detail::find_in_block(data, size, start, end, plan, found);
        for (size_t at : found)
            if (!visit(at)) return true;
        start = end;
    }
    return true;
}

}  // namespace korvane
