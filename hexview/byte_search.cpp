/*
 * Turns hex or text input into a pattern of bytes and must-match flags, then finds where it
 * occurs. The find and count functions are thin visitors over for_each_match, which clamps the
 * range so that a whole pattern fits, builds one plan and asks find_in_block for the matches block
 * by block. Within a block, wide vector steps run first, narrower ones take over where they stop,
 * and a scalar loop finishes. Each stage compares two chosen pattern bytes and passes survivors to
 * a full check. Offsets are appended in increasing order, which the first-match and last-match
 * searches depend on.
 */
#include "hexview/byte_search.h"

#include <algorithm>
#include <cstring>

#include "platform/hex_digits.h"

#if defined(__x86_64__) || defined(_M_X64) || defined(__SSE2__)
#include <immintrin.h>
// Where this stays undefined, #if reads it as 0 and the scalar loop covers those positions.
#define KORVANE_SEARCH_SSE2 1
#endif
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define KORVANE_SEARCH_AVX2 1
#endif

namespace korvane {

namespace {

bool is_ascii_letter(uint8_t b) {
    return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
}
// Bytes from 0x80 up pass through unchanged, so non-ASCII letters in UTF-8 text still have to
// match exactly.
uint8_t ascii_lower(uint8_t b) {
    return (b >= 'A' && b <= 'Z') ? static_cast<uint8_t>(b + 32) : b;
}

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == ',' || c == '\r' || c == '\n';
}

// How often a byte turns up in typical files, from 0 (rare) to 255: zero
// bytes and 0xFF fill padding, blanks and lower-case letters fill text. The
// filter compares the two rarest fixed bytes of the pattern.
int commonness(uint8_t b, bool fold) {
    int score;
    if (b == 0x00)
        score = 255;
    else if (b == 0xFF)
        score = 200;
    else if (b == 0x20)
        score = 190;
    else if (b >= 'a' && b <= 'z')
        score = 140;
    else if (b >= '0' && b <= '9')
        score = 110;
    else if (b >= 'A' && b <= 'Z')
        score = 100;
    else if (b < 0x20)
        score = 90;
    else if (b >= 0x80)
        score = 40;
    else
        score = 70;
    // A folded letter accepts two byte values and so turns up more often: 'e' rises from 140 to
    // 160.
    return fold ? std::min(255, score + 20) : score;
}

}  // namespace

// On an error the pattern still holds the pairs read before it, so callers must look at error
// before using it. "4D 5" gives odd_digit at index 3, while "4D 5?" gives bad_char at index 4.
ParsedPattern parse_hex_pattern(std::string_view text) {
    ParsedPattern out;
    size_t i = 0;
    while (i < text.size()) {
        if (is_blank(text[i])) {
            ++i;
            continue;
        }
        if (text[i] == '?') {
            // A lone "?" at the end is an unfinished pair, reported at its own index; "?A" is a
            // bad character, reported at the "A".
            if (i + 1 >= text.size() || text[i + 1] != '?') {
                out.error = i + 1 >= text.size() ? PatternError::odd_digit : PatternError::bad_char;
                out.error_at = i + 1 >= text.size() ? i : i + 1;
                return out;
            }
            // The 0 is only a placeholder. Both vectors must grow together, because they are
            // indexed by the same position.
            out.pattern.bytes.push_back(0);
            out.pattern.fixed.push_back(0);
            i += 2;
            continue;
        }
        const int high = hex_digit_value(static_cast<unsigned char>(text[i]));
        if (high < 0) {
            out.error = PatternError::bad_char;
            out.error_at = i;
            return out;
        }
        // The end test has to come before text[i + 1] is read. A blank inside a pair counts as a
        // missing digit, so "4 D" fails at index 0.
        if (i + 1 >= text.size() || is_blank(text[i + 1])) {
            out.error = PatternError::odd_digit;
            out.error_at = i;
            return out;
        }
        const int low = hex_digit_value(static_cast<unsigned char>(text[i + 1]));
        if (low < 0) {
            out.error = PatternError::bad_char;
            out.error_at = i + 1;
            return out;
        }
        out.pattern.bytes.push_back(static_cast<uint8_t>(high * 16 + low));
        out.pattern.fixed.push_back(1);
        i += 2;
    }
    // Reached for empty or all-blank text; error_at stays 0.
    if (out.pattern.empty()) out.error = PatternError::empty;
    return out;
}

SearchPattern text_pattern(std::string_view utf8, bool match_case) {
    SearchPattern p;
    p.ignore_case = !match_case;
    for (char c : utf8) {
        const auto b = static_cast<uint8_t>(c);
        // The pattern is lowered here because matches_at lowers only the data; an upper-case
        // letter left in the pattern would never match when case is ignored.
        p.bytes.push_back(p.ignore_case ? ascii_lower(b) : b);
        p.fixed.push_back(1);
    }
    return p;
}

bool matches_at(const uint8_t* data, size_t at, const SearchPattern& pattern) {
    const uint8_t* d = data + at;
    for (size_t k = 0; k < pattern.size(); ++k) {
        if (!pattern.fixed[k]) continue;
        const uint8_t b = pattern.ignore_case ? ascii_lower(d[k]) : d[k];
        if (b != pattern.bytes[k]) return false;
    }
    return true;
}

int64_t find_next(const uint8_t* data, size_t size, size_t from, const SearchPattern& pattern,
                  const std::atomic<bool>* cancel) {
    // Stays kNoMatch when the search is cancelled too, so a caller that needs to tell the two
    // apart must look at its flag.
    int64_t found = kNoMatch;
    for_each_match(
        data, size, from, size, pattern,
        [&](size_t at) {
            found = static_cast<int64_t>(at);
            return false;
        },
        cancel);
    return found;
}

int64_t find_prev(const uint8_t* data, size_t size, size_t before, const SearchPattern& pattern,
                  const std::atomic<bool>* cancel) {
    // Blocks from `before` backwards; the last match of the first block that
    // has one is the answer.
    size_t end = std::min(before, size);
    while (end > 0) {
        if (cancel && cancel->load(std::memory_order_relaxed)) return kNoMatch;
        // A match may run past end, so one that straddles two blocks is found in the block where
        // it starts, and the blocks need no overlap.
        const size_t start = end > search_detail::kBlock ? end - search_detail::kBlock : 0;
        int64_t last = kNoMatch;
        for_each_match(data, size, start, end, pattern, [&](size_t at) {
            last = static_cast<int64_t>(at);
            return true;
        });
        // Blocks further back hold only smaller offsets, so no later pass could improve on this.
        if (last != kNoMatch) return last;
        end = start;
    }
    return kNoMatch;
}

size_t count_matches(const uint8_t* data, size_t size, const SearchPattern& pattern, size_t limit) {
    size_t n = 0;
    // With a limit of 3, the third match makes the test false and ends the search.
    for_each_match(data, size, 0, size, pattern, [&](size_t) { return ++n < limit; });
    return n;
}

namespace search_detail {

// The pattern must not be empty, since position 0 is read even when nothing is fixed. The plan
// keeps a pointer to it, so the pattern must outlive the plan.
Plan make_plan(const SearchPattern& pattern) {
    Plan plan;
    plan.pattern = &pattern;
    // The first filter byte is the rarest fixed one; the second the rarest fixed one of another
    // value where there is one, so that a run of one byte ("CC CC CC C3" over padding) does not
    // pass the filter at every position.
    auto folds = [&](size_t k) { return pattern.ignore_case && is_ascii_letter(pattern.bytes[k]); };
    // Setting bit 0x20 maps both cases of a letter to lower case. It is limited to letters because
    // elsewhere it would merge unrelated bytes, such as '@' and '`'.
    auto folded = [&](size_t k) {
        return static_cast<uint8_t>(pattern.bytes[k] | (folds(k) ? 0x20 : 0));
    };
    auto score_of = [&](size_t k) { return commonness(pattern.bytes[k], folds(k)); };
    // Above every possible score (at most 255), so it also marks that no fixed byte has been
    // found.
    int best = 1000;
    bool wildcard = false;
    for (size_t k = 0; k < pattern.size(); ++k) {
        if (!pattern.fixed[k]) {
            wildcard = true;
            continue;
        }
        if (score_of(k) < best) {
            best = score_of(k);
            plan.first = k;
        }
    }
    int second_best = 1000;
    bool second_differs = false;
    for (size_t k = 0; k < pattern.size(); ++k) {
        if (!pattern.fixed[k] || k == plan.first) continue;
        const bool differs = folded(k) != folded(plan.first);
        const int score = score_of(k);
        // A different value beats an equal one whatever the scores. In "41 41 00" the first filter
        // byte is position 0; position 1 is taken for the second, then replaced by the 00 despite
        // its score of 255.
        if ((differs && !second_differs) || (differs == second_differs && score < second_best)) {
            second_best = score;
            second_differs = differs;
            plan.second = k;
        }
    }
    plan.any = best == 1000;
    // With a single fixed byte, both filter compares look at the same position and the second adds
    // nothing.
    if (second_best == 1000) plan.second = plan.first;
    plan.first_fold = folds(plan.first);
    plan.second_fold = folds(plan.second);
    plan.first_byte = folded(plan.first);
    plan.second_byte = folded(plan.second);
    // memcmp would compare the 0 placeholders of wildcards and tell letter cases apart, so either
    // one rules it out.
    plan.plain = !wildcard && !pattern.ignore_case;
    return plan;
}

namespace {

bool check(const uint8_t* data, size_t at, const Plan& plan) {
    const SearchPattern& p = *plan.pattern;
    if (plan.plain) return std::memcmp(data + at, p.bytes.data(), p.size()) == 0;
    return matches_at(data, at, p);
}

bool filter_hit(const uint8_t* data, size_t at, const Plan& plan) {
    const uint8_t a = static_cast<uint8_t>(data[at + plan.first] | (plan.first_fold ? 0x20 : 0));
    const uint8_t b = static_cast<uint8_t>(data[at + plan.second] | (plan.second_fold ? 0x20 : 0));
    return a == plan.first_byte && b == plan.second_byte;
}

// Candidates one position at a time, for the ends of a block that a vector
// load would overrun.
void scalar_range(const uint8_t* data, size_t from, size_t to, const Plan& plan,
                  std::vector<size_t>& out) {
    // memchr looks for one exact value, so a folded first byte, which may appear in either case,
    // needs the plain loop below.
    if (!plan.first_fold && from < to) {
        // Jump between occurrences of the first filter byte.
        const uint8_t* base = data + plan.first;
        // i is a match start, not the position of the filter byte: with plan.first at 2, a hit at
        // data[10] gives i = 8.
        size_t i = from;
        while (i < to) {
            const void* hit = std::memchr(base + i, plan.first_byte, to - i);
            if (!hit) return;
            i = static_cast<size_t>(static_cast<const uint8_t*>(hit) - base);
            if (filter_hit(data, i, plan) && check(data, i, plan)) out.push_back(i);
            ++i;
        }
        return;
    }
    for (size_t i = from; i < to; ++i)
        if (filter_hit(data, i, plan) && check(data, i, plan)) out.push_back(i);
}

void verify_mask(const uint8_t* data, size_t base, uint64_t mask, const Plan& plan,
                 std::vector<size_t>& out) {
    while (mask) {
        // Bit n stands for the start base + n. Taking the lowest bit first keeps out in order: a
        // mask of binary 10100 checks base + 2, then base + 4.
        const int bit = __builtin_ctzll(mask);
        const size_t at = base + static_cast<size_t>(bit);
        if (check(data, at, plan)) out.push_back(at);
        mask &= mask - 1;
    }
}

#if KORVANE_SEARCH_SSE2
// 16 candidates a step: the two filter bytes compared at once.
size_t sse2_range(const uint8_t* data, size_t from, size_t stop, const Plan& plan,
                  std::vector<size_t>& out) {
    const __m128i first = _mm_set1_epi8(static_cast<char>(plan.first_byte));
    const __m128i second = _mm_set1_epi8(static_cast<char>(plan.second_byte));
    // A zero fold vector leaves the data unchanged, so one loop serves both exact and folded
    // bytes.
    const __m128i fold1 = _mm_set1_epi8(plan.first_fold ? 0x20 : 0);
    const __m128i fold2 = _mm_set1_epi8(plan.second_fold ? 0x20 : 0);
    const uint8_t* p1 = data + plan.first;
    const uint8_t* p2 = data + plan.second;
    size_t i = from;
    for (; i + 16 <= stop; i += 16) {
        const __m128i a =
            _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p1 + i)), fold1);
        const __m128i b =
            _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p2 + i)), fold2);
        const int mask =
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, second)));
        if (mask) verify_mask(data, i, static_cast<unsigned>(mask), plan, out);
    }
    // The first position not yet examined, where the next stage must continue.
    return i;
}
#endif

#if KORVANE_SEARCH_AVX2
// 64 candidates a step in two 32-byte halves.
__attribute__((target("avx2"))) size_t avx2_range(const uint8_t* data, size_t from, size_t stop,
                                                  const Plan& plan, std::vector<size_t>& out) {
    const __m256i first = _mm256_set1_epi8(static_cast<char>(plan.first_byte));
    const __m256i second = _mm256_set1_epi8(static_cast<char>(plan.second_byte));
    const __m256i fold1 = _mm256_set1_epi8(plan.first_fold ? 0x20 : 0);
    const __m256i fold2 = _mm256_set1_epi8(plan.second_fold ? 0x20 : 0);
    const uint8_t* p1 = data + plan.first;
    const uint8_t* p2 = data + plan.second;
    size_t i = from;
    for (; i + 64 <= stop; i += 64) {
        const __m256i a0 =
            _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p1 + i)), fold1);
        const __m256i b0 =
            _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p2 + i)), fold2);
        const __m256i a1 = _mm256_or_si256(
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p1 + i + 32)), fold1);
        const __m256i b1 = _mm256_or_si256(
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p2 + i + 32)), fold2);
        const __m256i m0 =
            _mm256_and_si256(_mm256_cmpeq_epi8(a0, first), _mm256_cmpeq_epi8(b0, second));
        const __m256i m1 =
            _mm256_and_si256(_mm256_cmpeq_epi8(a1, first), _mm256_cmpeq_epi8(b1, second));
        if (_mm256_testz_si256(_mm256_or_si256(m0, m1), _mm256_or_si256(m0, m1))) continue;
        // Each half goes through uint32_t first: a set top lane makes movemask negative, and
        // widening that directly would fill the upper 32 bits with false candidates.
        const uint64_t mask =
            static_cast<uint32_t>(_mm256_movemask_epi8(m0)) |
            (static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(m1))) << 32);
        verify_mask(data, i, mask, plan, out);
    }
    return i;
}

bool have_avx2() {
    static const bool yes = __builtin_cpu_supports("avx2");
    return yes;
}
#endif

}  // namespace

void find_in_block(const uint8_t* data, size_t size, size_t from, size_t to, const Plan& plan,
                   std::vector<size_t>& out) {
    if (plan.any) {
        for (size_t i = from; i < to; ++i) out.push_back(i);
        return;
    }
    // A vector step starting at i reads data[i + far ... i + far + width - 1];
    // `stop` keeps every such read inside the data and every lane below `to`.
    const size_t far = std::max(plan.first, plan.second);
    // far is less than the pattern length, so this cannot wrap when the pattern fits the data.
    // With size 100 and far 3, room is 97; a 16-byte step at i = 81 then reads up to data[99], the
    // last byte.
    const size_t room = size - far;  // reads at i + far + j need i + j < room
    const size_t stop = std::min(to, room);
    size_t i = from;
#if KORVANE_SEARCH_AVX2
    if (have_avx2()) i = avx2_range(data, i, stop, plan, out);
#endif
#if KORVANE_SEARCH_SSE2
    i = sse2_range(data, i, stop, plan, out);
#endif
    // Of 100 positions with both vector stages active and stop equal to to, AVX2 takes 64, SSE2 32
    // and this loop the last 4.
    scalar_range(data, i, to, plan, out);
}

}  // namespace search_detail

}  // namespace korvane
