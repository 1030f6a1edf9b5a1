#include "pdfscan/pdf_keywords.h"

#include <array>
#include <cstring>

#include "platform/hex_digits.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace korvane {
namespace {

// The pass only stops where a keyword can begin: at every "/" (a name, whose escapes must be
// decoded), and where a word keyword's first two letters stand ("ob", "en", "st", "xr", "tr").
// Everything else is skipped sixteen bytes at a time. A word candidate inside a name (after a
// dropped "#") is recognised by lying below the end of the name run that its "/" opened, which
// was handled first because candidates are visited in file order.

constexpr std::size_t kFirstName = 7;     // kPdfKeywords[7..19] are names
constexpr std::size_t kLongestName = 12;  // "EmbeddedFile"

constexpr std::array<bool, 256> kWordByte = [] {
    std::array<bool, 256> table{};
    for (int c = 0; c < 256; ++c)
        table[c] = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    return table;
}();

bool is_word_byte(unsigned char c) {
    return kWordByte[c];
}

constexpr std::size_t text_length(const char* text) {
    std::size_t n = 0;
    while (text[n] != 0) ++n;
    return n;
}

// The length of each keyword (names with their "/"), so that no test measures one again.
constexpr std::array<std::size_t, kPdfKeywordCount> kKeywordLength = [] {
    std::array<std::size_t, kPdfKeywordCount> lengths{};
    for (std::size_t k = 0; k < kPdfKeywordCount; ++k) lengths[k] = text_length(kPdfKeywords[k]);
    return lengths;
}();

// The pass over one window of the file (all of it, or a block of it with the bytes the pass
// still needs kept in front). A name run that reaches the window's end is left open and
// continued in the next window, so the counts never depend on where the windows end.
class KeywordPass {
public:
    KeywordPass(const unsigned char* window, std::size_t offset, std::size_t end, bool last,
                PdfKeywordPassState& state, PdfKeywordCounts& out)
        : m_window(window), m_offset(offset), m_end(end), m_last(last), m_s(state), m_out(out) {}

    unsigned char at(std::size_t p) const { return m_window[p - m_offset]; }

    // Carries on with a name run the window before left open. False when it is still open.
    bool resume() {
        if (!m_s.in_name) return true;
        return read_names_from(m_s.name_at);
    }

    // False when a name run is left open at the window's end (the rest of the window is in it).
    bool visit(std::size_t p) {
        if (p < m_s.name_run_end) return true;  // inside a name that has been read already
        if (at(p) == '/') {
            m_s.length = 0;
            m_s.hex = false;
            return read_names_from(p + 1);
        }
        test_word(p);
        return true;
    }

private:
    // A word keyword at p, standing alone: p begins a word (p is where counting starts, or the
    // byte before is no letter or digit) and the word ends right after the keyword.
    void test_word(std::size_t p) {
        if (p > m_s.start && is_word_byte(at(p - 1))) return;
        switch (at(p)) {
        case 'o': match_word(p, 0); break;                      // obj
        case 'e': match_word(p, 1) || match_word(p, 3); break;  // endobj, endstream
        case 's': match_word(p, 2) || match_word(p, 6); break;  // stream, startxref
        case 'x': match_word(p, 4); break;                      // xref
        case 't': match_word(p, 5); break;                      // trailer
        default: break;
        }
    }

    bool match_word(std::size_t p, std::size_t keyword) {
        const char* word = kPdfKeywords[keyword];
        const std::size_t n = kKeywordLength[keyword];
        if (n > m_end - p || std::memcmp(m_window + (p - m_offset), word, n) != 0) return false;
        if (p + n < m_end && is_word_byte(at(p + n))) return false;
        ++m_out.count[keyword];
        return true;
    }

    // The names from i on, up to the first byte that is neither a letter, a digit nor "#":
    // several names when "#" without two hex digits splits the run. False when the window ends
    // first (the run's state is kept for the next one).
    bool read_names_from(std::size_t i) {
        while (i < m_end) {
            const unsigned char c = at(i);
            if (is_word_byte(c)) {
                append(c);
                ++i;
            } else if (c == '#') {
                if (!m_last && m_end - i < 3) return suspend(i);  // its digits are not here yet
                const int high = i + 2 < m_end ? hex_digit_value(at(i + 1)) : -1;
                const int low = high >= 0 ? hex_digit_value(at(i + 2)) : -1;
                if (low >= 0) {
                    append(static_cast<unsigned char>(high * 16 + low));
                    m_s.hex = true;
                    i += 3;
                } else {
                    end_name();
                    ++i;  // the "#" is dropped; the bytes after it are read again
                }
            } else {
                break;
            }
        }
        if (i >= m_end && !m_last) return suspend(i);
        end_name();
        m_s.name_run_end = i;
        m_s.in_name = false;
        return true;
    }

    bool suspend(std::size_t i) {
        m_s.in_name = true;
        m_s.name_at = i;
        m_s.name_run_end = SIZE_MAX;
        return false;
    }

    void append(unsigned char c) {
        if (m_s.length < kLongestName) m_s.name[m_s.length] = static_cast<char>(c);
        ++m_s.length;
    }

    void end_name() {
        if (m_s.length != 0 && m_s.length <= kLongestName) {
            for (std::size_t k = kFirstName; k < kPdfKeywordCount; ++k) {
                const char* name = kPdfKeywords[k] + 1;
                if (kKeywordLength[k] - 1 == m_s.length && name[0] == m_s.name[0] &&
                    std::memcmp(name, m_s.name, m_s.length) == 0) {
                    ++m_out.count[k];
                    if (m_s.hex) ++m_out.hexcode[k];
                    break;
                }
            }
        }
        m_s.length = 0;
        m_s.hex = false;
    }

    const unsigned char* m_window;
    std::size_t m_offset;
    std::size_t m_end;
    bool m_last;
    PdfKeywordPassState& m_s;
    PdfKeywordCounts& m_out;
};

// d[0] is the byte at the position; `left` the bytes from it to the window's end.
bool is_candidate(const unsigned char* d, std::size_t left) {
    const unsigned char c = d[0];
    if (c == '/') return true;
    if (left < 2) return false;
    const unsigned char n = d[1];
    return (c == 'o' && n == 'b') || (c == 'e' && n == 'n') || (c == 's' && n == 't') ||
           ((c == 'x' || c == 't') && n == 'r');
}

#if defined(__SSE2__)
// One bit per position of the sixteen at `block` that is a candidate; reads 17 bytes.
inline unsigned candidates16(const unsigned char* block) {
    const __m128i b0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block));
    const __m128i b1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 1));
    auto eq = [](__m128i v, char c) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(c)); };
    const __m128i second_r = eq(b1, 'r');
    __m128i hits = eq(b0, '/');
    hits = _mm_or_si128(hits, _mm_and_si128(eq(b0, 'o'), eq(b1, 'b')));
    hits = _mm_or_si128(hits, _mm_and_si128(eq(b0, 'e'), eq(b1, 'n')));
    hits = _mm_or_si128(hits, _mm_and_si128(eq(b0, 's'), eq(b1, 't')));
    hits = _mm_or_si128(hits, _mm_and_si128(_mm_or_si128(eq(b0, 'x'), eq(b0, 't')), second_r));
    return static_cast<unsigned>(_mm_movemask_epi8(hits));
}
#endif

}  // namespace

std::size_t pdf_keyword_start(const unsigned char* data, std::size_t size) {
    const std::size_t head = size < 1024 ? size : 1024;
    std::size_t signature = head;
    for (std::size_t p = 0; p + 4 <= head; ++p) {
        if (std::memcmp(data + p, "%PDF", 4) == 0) {
            signature = p;
            break;
        }
    }
    if (signature == head) return size + 1;
    const std::size_t first = signature + 4;
    for (std::size_t j = first; j < first + 10; ++j) {
        if (j >= size) return size;
        if (data[j] == '\r' || data[j] == '\n') return j;
    }
    return first + 9;
}

// Bytes a window must have before the signature line is known: the first 1024, and the ten
// after a "%PDF" that starts among them.
constexpr std::size_t kHeadBytes = 1024 + 4 + 10;
// The tests at a position read at most this far ahead ("startxref" and the byte after it).
constexpr std::size_t kLookahead = 16;

void PdfKeywordScanner::feed_window(const unsigned char* window, std::size_t offset,
                                    std::size_t length, bool last) {
    const std::size_t end = offset + length;
    if (!m_started) {
        // The first window starts at the file's first byte and is kept until the head is here.
        if (!last && length < kHeadBytes) return;
        m_started = true;
        m_state.start = pdf_keyword_start(window, length);
        if (m_state.start > length) {
            m_state.start = SIZE_MAX;  // no signature: nothing is counted
            m_next = SIZE_MAX;
            return;
        }
        m_counts.counted = true;
        m_next = m_state.start;
    }
    if (m_next == SIZE_MAX) return;
    KeywordPass pass(window, offset, end, last, m_state, m_counts);
    // While a name run is open, the positions from where it goes on wait for its end (those
    // inside it are passed over then).
    if (!pass.resume()) {
        m_next = m_state.name_at;
        return;
    }
    const std::size_t limit = last ? end : (length > kLookahead ? end - kLookahead : offset);
    std::size_t p = m_next;
#if defined(__SSE2__)
    while (limit > p && limit - p > 16) {
        unsigned mask = candidates16(window + (p - offset));
        while (mask != 0) {
            const std::size_t q = p + static_cast<std::size_t>(__builtin_ctz(mask));
            if (!pass.visit(q)) {
                m_next = m_state.name_at;
                return;
            }
            mask &= mask - 1;
        }
        p += 16;
    }
#endif
    for (; p < limit; ++p) {
        if (is_candidate(window + (p - offset), end - p) && !pass.visit(p)) {
            m_next = m_state.name_at;
            return;
        }
    }
    if (p > m_next) m_next = p;
}

std::size_t PdfKeywordScanner::next_position() const {
    if (!m_started) return 0;
    if (m_next == SIZE_MAX) return SIZE_MAX;
    // A word test looks at the byte before its position.
    return m_next > 0 ? m_next - 1 : 0;
}

PdfKeywordCounts count_pdf_keywords(const unsigned char* data, std::size_t size) {
    PdfKeywordScanner scanner;
    scanner.feed_window(data, 0, size, true);
    return scanner.counts();
}

std::string format_keyword_cell(std::uint64_t count, std::uint64_t hexcode) {
    std::string cell = std::to_string(count);
    if (hexcode != 0) cell += "(" + std::to_string(hexcode) + ")";
    return cell;
}

std::string describe_nonzero_keywords(const PdfKeywordCounts& counts) {
    std::string text;
    if (!counts.counted) return text;
    for (std::size_t k = 0; k < kPdfKeywordCount; ++k) {
        if (counts.count[k] == 0) continue;
        if (!text.empty()) text += '\n';
        text += kPdfKeywords[k];
        text += ' ';
        text += format_keyword_cell(counts.count[k], counts.hexcode[k]);
    }
    return text;
}

}  // namespace korvane
