#include "pdfscan/pdf_patterns.h"

#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define KORVANE_PDF_AVX2 1
#endif

namespace korvane {
namespace {

// Bytes past a cursor position that the tests at that position may read: "/Info" looks at
// p+5 .. p+10 and, for the positions it skips, "JavaScript" at p+6 reaches p+15.
constexpr std::size_t kLookahead = kPdfPatternLookahead;

bool bytes_at(const PdfWindow& w, std::size_t p, const char* pattern, std::size_t length) {
    return length <= w.end - p && std::memcmp(w.at(p), pattern, length) == 0;
}

#ifdef KORVANE_PDF_AVX2
#define KORVANE_AVX2 __attribute__((target("avx2")))
// Pattern classes of a byte by its two nibbles, as the first and as the second byte of a
// pattern: bit k for "JavaScript" (k=0), "ndstream" (1), " obj" (2), "endobj" (3), " n" (4),
// "/Info" (5). The nibble pairs of the six first bytes (and of the six second bytes) never
// combine into a false class, so a position is a candidate exactly when its first two bytes
// start a pattern. Bytes of 0x80 and above look up 0 in the low-nibble table (pshufb).
KORVANE_AVX2 inline __m256i table(const std::uint8_t (&t)[16]) {
    return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(t)));
}
constexpr std::uint8_t kFirstLow[16] = {0x14, 0, 0,    0, 0, 0x08, 0,    0,
                                        0,    0, 0x01, 0, 0, 0,    0x02, 0x20};
constexpr std::uint8_t kFirstHigh[16] = {0, 0, 0x34, 0, 0x01, 0, 0x0A, 0, 0, 0, 0, 0, 0, 0, 0, 0};
constexpr std::uint8_t kSecondLow[16] = {0, 0x01, 0, 0, 0x02, 0, 0,    0,
                                         0, 0x20, 0, 0, 0,    0, 0x18, 0x04};
constexpr std::uint8_t kSecondHigh[16] = {0, 0, 0, 0, 0x20, 0, 0x1F, 0, 0, 0, 0, 0, 0, 0, 0, 0};

KORVANE_AVX2 inline __m256i classes(__m256i bytes, __m256i low_table, __m256i high_table) {
    const __m256i high = _mm256_and_si256(_mm256_srli_epi16(bytes, 4), _mm256_set1_epi8(0x0F));
    return _mm256_and_si256(_mm256_shuffle_epi8(low_table, bytes),
                            _mm256_shuffle_epi8(high_table, high));
}

// One bit per position of the 32 at `block` whose first two bytes start a pattern; reads 33.
KORVANE_AVX2 inline std::uint32_t candidates32(const unsigned char* block, __m256i first_low,
                                               __m256i first_high, __m256i second_low,
                                               __m256i second_high) {
    const __m256i b0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block));
    const __m256i b1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + 1));
    const __m256i both =
        _mm256_and_si256(classes(b0, first_low, first_high), classes(b1, second_low, second_high));
    const __m256i none = _mm256_cmpeq_epi8(both, _mm256_setzero_si256());
    return ~static_cast<std::uint32_t>(_mm256_movemask_epi8(none));
}

// Visits 64-position blocks from p while a block and the byte after it lie below `end`
// (which is at most `limit`), calling test(q) for each candidate q at or after the cursor it
// returns. Returns the cursor after the last block.
template <class Test>
KORVANE_AVX2 std::size_t scan_blocks_avx2(const PdfWindow& w, std::size_t p, std::size_t end,
                                          Test&& test) {
    std::size_t next = p;
    const __m256i fl = table(kFirstLow), fh = table(kFirstHigh);
    const __m256i sl = table(kSecondLow), sh = table(kSecondHigh);
    while (end >= 65 && p <= end - 65) {
        std::uint64_t mask = candidates32(w.at(p), fl, fh, sl, sh) |
                             (std::uint64_t{candidates32(w.at(p) + 32, fl, fh, sl, sh)} << 32);
        const std::size_t base = p;
        while (mask != 0) {
            const std::size_t q = base + static_cast<std::size_t>(__builtin_ctzll(mask));
            mask &= mask - 1;
            if (q >= next) next = test(q);  // positions below next were skipped after "/Info"
        }
        p = base + 64 > next ? base + 64 : next;
        next = p;
    }
    return p;
}

bool have_avx2() {
    static const bool yes = __builtin_cpu_supports("avx2");
    return yes;
}
#endif

// Whether a pattern can start at this byte; the scalar path tests only such positions.
constexpr bool is_first_byte(unsigned char b) {
    return b == 'J' || b == 'n' || b == ' ' || b == 'e' || b == '/';
}

bool is_c_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

void PdfPatternScanner::test_javascript(const PdfWindow& w, std::size_t p) {
    if (p < w.end && *w.at(p) == 'J' && bytes_at(w, p, "JavaScript", 10)) {
        ++m_counts.js_count;
        m_counts.js_offset = static_cast<std::int32_t>(p);
    }
}

std::size_t PdfPatternScanner::test_at(const PdfWindow& w, std::size_t p) {
    // The first bytes of the patterns differ (the two that start with a space differ in the
    // second), so at most one test can match and their order does not change any count.
    const unsigned char* d = w.at(p);
    switch (d[0]) {
    case 'J': test_javascript(w, p); break;
    case 'n':
        if (bytes_at(w, p, "ndstream", 8)) ++m_counts.stream_count;
        break;
    case ' ':
        if (bytes_at(w, p, " obj", 4)) {
            ++m_counts.obj_count;
        } else if (w.end - p >= 3 && d[1] == 'n' && (d[2] == '\r' || d[2] == ' ')) {
            ++m_counts.xref_count;
        }
        break;
    case 'e':
        if (bytes_at(w, p, "endobj", 6)) ++m_counts.endobj_count;
        break;
    case '/':
        if (bytes_at(w, p, "/Info", 5)) {
            // Characters from p+6 to p+10, up to the first space; two at most over the file.
            // A NUL byte appended to the NUL-terminated text leaves it as it was.
            for (std::size_t q = p + 6; q <= p + 10 && q < w.end && *w.at(q) != ' '; ++q) {
                if (m_counts.info_length < 2 && *w.at(q) != 0) {
                    m_counts.info_digits[m_counts.info_length++] = static_cast<char>(*w.at(q));
                }
            }
            // The cursor jumps to p+7; of the skipped positions only p+5 and p+6 can start a
            // "JavaScript", which is counted over every position of the file.
            test_javascript(w, p + 5);
            test_javascript(w, p + 6);
            return p + 7;
        }
        break;
    default: break;
    }
    return p + 1;
}

void PdfPatternScanner::feed(const unsigned char* data, std::size_t size, std::size_t available) {
    feed_window(data, 0, available, available >= size);
}

void PdfPatternScanner::feed_window(const unsigned char* window, std::size_t offset,
                                    std::size_t length, bool last) {
    const PdfWindow w{window, offset, offset + length};
    // Positions below `limit` have all the bytes their tests may read; in the last window the
    // patterns that would run past its end are simply not there.
    const std::size_t limit = last ? w.end : (length > kLookahead ? w.end - kLookahead : offset);
    std::size_t p = m_next;
#ifdef KORVANE_PDF_AVX2
    if (m_vector_blocks && have_avx2()) {
        // Blocks read one byte past their 64 positions; all of those lie below the window's
        // end, and every candidate in a block lies below `limit`.
        const std::size_t end = limit + 1 < w.end ? limit + 1 : w.end;
        p = scan_blocks_avx2(w, p, end, [&](std::size_t q) { return test_at(w, q); });
    }
#endif
    for (; p < limit; ++p) {
        if (!is_first_byte(*w.at(p))) continue;
        const std::size_t next = test_at(w, p);
        p = next - 1;
    }
    m_next = p;
}

PdfPatternCounts count_pdf_patterns(const unsigned char* data, std::size_t size) {
    PdfPatternScanner scanner;
    scanner.feed(data, size, size);
    return scanner.counts();
}

double decimal_atof(const char* text) {
    const char* s = text;
    while (is_c_space(*s)) ++s;
    bool negative = false;
    if (*s == '+' || *s == '-') negative = *s++ == '-';
    std::uint64_t mantissa = 0;
    int digits = 0;    // significant digits kept in the mantissa
    int exponent = 0;  // decimal exponent of the mantissa
    bool any_digit = false;
    auto take = [&](char c, bool fraction) {
        any_digit = true;
        if (digits < 19) {
            if (mantissa != 0 || c != '0') ++digits;
            mantissa = mantissa * 10 + static_cast<unsigned>(c - '0');
            if (fraction) --exponent;
        } else if (!fraction) {
            ++exponent;
        }
    };
    for (; *s >= '0' && *s <= '9'; ++s) take(*s, false);
    if (*s == '.') {
        ++s;
        for (; *s >= '0' && *s <= '9'; ++s) take(*s, true);
    }
    if (!any_digit) return 0.0;  // no number, or a lone sign or point
    if (*s == 'e' || *s == 'E') {
        const char* e = s + 1;
        bool exp_negative = false;
        if (*e == '+' || *e == '-') exp_negative = *e++ == '-';
        if (*e >= '0' && *e <= '9') {  // otherwise the exponent is not part of the number
            int value = 0;
            for (; *e >= '0' && *e <= '9'; ++e) {
                if (value < 100000) value = value * 10 + (*e - '0');
            }
            exponent += exp_negative ? -value : value;
        }
    }
    // Mantissa and power of ten are both exact below 2^53 and 10^22, so one multiplication or
    // division rounds correctly, as strtod would.
    double value = static_cast<double>(mantissa);
    if (mantissa != 0) {
        double scale = 1.0;
        const int magnitude = exponent < 0 ? -exponent : exponent;
        for (int i = 0; i < magnitude && scale < 1e308; ++i) scale *= 10.0;
        value = exponent < 0 ? value / scale : value * scale;
    }
    return negative ? -value : value;
}

int decimal_atoi(const char* text) {
    const char* s = text;
    while (is_c_space(*s)) ++s;
    bool negative = false;
    if (*s == '+' || *s == '-') negative = *s++ == '-';
    long long value = 0;
    for (; *s >= '0' && *s <= '9'; ++s) {
        if (value < 10000000000LL) value = value * 10 + (*s - '0');
    }
    if (negative) value = -value;
    if (value > 2147483647LL) return 2147483647;
    if (value < -2147483647LL - 1) return static_cast<int>(-2147483647LL - 1);
    return static_cast<int>(value);
}

}  // namespace korvane
