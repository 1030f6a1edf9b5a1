#include "pdfscan/pdf_keywords.h"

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

bool is_word_byte(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

class KeywordPass {
public:
    KeywordPass(const unsigned char* data, std::size_t size, std::size_t start,
                PdfKeywordCounts& out)
        : m_data(data), m_size(size), m_start(start), m_out(out) {}

    void visit(std::size_t p) {
        if (p < m_name_run_end) return;  // inside a name that has been read already
        if (m_data[p] == '/') {
            read_names(p);
        } else {
            test_word(p);
        }
    }

private:
    // A word keyword at p, standing alone: p begins a word (p is where counting starts, or the
    // byte before is no letter or digit) and the word ends right after the keyword.
    void test_word(std::size_t p) {
        if (p > m_start && is_word_byte(m_data[p - 1])) return;
        switch (m_data[p]) {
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
        const std::size_t n = std::strlen(word);
        if (n > m_size - p || std::memcmp(m_data + p, word, n) != 0) return false;
        if (p + n < m_size && is_word_byte(m_data[p + n])) return false;
        ++m_out.count[keyword];
        return true;
    }

    // The names that follow the "/" at s, up to the first byte that is neither a letter, a digit
    // nor "#": several names when "#" without two hex digits splits the run.
    void read_names(std::size_t s) {
        std::size_t i = s + 1;
        m_length = 0;
        m_hex = false;
        while (i < m_size) {
            const unsigned char c = m_data[i];
            if (is_word_byte(c)) {
                append(c);
                ++i;
            } else if (c == '#') {
                const int high = i + 2 < m_size ? hex_digit_value(m_data[i + 1]) : -1;
                const int low = high >= 0 ? hex_digit_value(m_data[i + 2]) : -1;
                if (low >= 0) {
                    append(static_cast<unsigned char>(high * 16 + low));
                    m_hex = true;
                    i += 3;
                } else {
                    end_name();
                    ++i;  // the "#" is dropped; the bytes after it are read again
                }
            } else {
                break;
            }
        }
        end_name();
        m_name_run_end = i;
    }

    void append(unsigned char c) {
        if (m_length < kLongestName) m_name[m_length] = static_cast<char>(c);
        ++m_length;
    }

    void end_name() {
        if (m_length != 0 && m_length <= kLongestName) {
            for (std::size_t k = kFirstName; k < kPdfKeywordCount; ++k) {
                const char* name = kPdfKeywords[k] + 1;
                if (std::strlen(name) == m_length && std::memcmp(name, m_name, m_length) == 0) {
                    ++m_out.count[k];
                    if (m_hex) ++m_out.hexcode[k];
                    break;
                }
            }
        }
        m_length = 0;
        m_hex = false;
    }

    const unsigned char* m_data;
    std::size_t m_size;
    std::size_t m_start;
    PdfKeywordCounts& m_out;
    std::size_t m_name_run_end = 0;
    char m_name[kLongestName] = {};
    std::size_t m_length = 0;  // decoded length of the current name (may exceed kLongestName)
    bool m_hex = false;
};

bool is_candidate(const unsigned char* d, std::size_t size, std::size_t p) {
    const unsigned char c = d[p];
    if (c == '/') return true;
    if (p + 1 >= size) return false;
    const unsigned char n = d[p + 1];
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

PdfKeywordCounts count_pdf_keywords(const unsigned char* data, std::size_t size) {
    PdfKeywordCounts out;
    const std::size_t start = pdf_keyword_start(data, size);
    if (start > size) return out;
    out.counted = true;

    KeywordPass pass(data, size, start, out);
    std::size_t p = start;
#if defined(__SSE2__)
    while (size - p > 16) {
        unsigned mask = candidates16(data + p);
        while (mask != 0) {
            pass.visit(p + static_cast<std::size_t>(__builtin_ctz(mask)));
            mask &= mask - 1;
        }
        p += 16;
    }
#endif
    for (; p < size; ++p) {
        if (is_candidate(data, size, p)) pass.visit(p);
    }
    return out;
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
