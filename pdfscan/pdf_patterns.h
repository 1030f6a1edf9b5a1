// The byte-pattern counts behind the PDF verdict, found in one left-to-right pass.
#pragma once

#include <cstddef>
#include <cstdint>

namespace korvane {

// Working values of one check; every count is of raw byte patterns anywhere in the file.
struct PdfPatternCounts {
    std::int32_t js_count = 0;      // "JavaScript"
    std::int32_t js_offset = 0;     // first byte of the last "JavaScript", 0 when none
    std::int32_t stream_count = 0;  // "ndstream"
    std::int32_t obj_count = 0;     // " obj"
    std::int32_t endobj_count = 0;  // "endobj"
    std::int32_t xref_count = 0;    // " n" followed by CR or space: an in-use xref entry
    char info_digits[10] = {};      // up to two characters taken after "/Info", over the whole file
    int info_length = 0;            // strlen(info_digits)
};

// A window of a file: the bytes from input offset `base` to `end` (exclusive), at `bytes`.
struct PdfWindow {
    const unsigned char* bytes;
    std::size_t base;
    std::size_t end;
    const unsigned char* at(std::size_t p) const { return bytes + (p - base); }
};

// Bytes a window must hold before the scanner's next position (kept from the window before):
// the tests at a position read at most this far ahead.
inline constexpr std::size_t kPdfPatternLookahead = 16;

// Counts the patterns of a whole file while it arrives. `data` is the buffer of the whole file
// (`size` bytes); `feed` is called each time more of it has been read, with `available` the
// number of leading bytes that are valid, and lastly with `available == size`. Every byte the
// scanner reads lies below `available`; the result equals one pass over the complete buffer.
class PdfPatternScanner {
public:
    // `vector_blocks` false keeps to the byte-by-byte path that machines without AVX2 take.
    explicit PdfPatternScanner(bool vector_blocks = true) : m_vector_blocks(vector_blocks) {}
    void feed(const unsigned char* data, std::size_t size, std::size_t available);
    // The same over a window of the file: `length` bytes of it from `offset` on, which must
    // include every byte from next_position() on (the window before's tail, kept); `last` when
    // the file ends with this window. A file read in windows gives the counts of one pass.
    void feed_window(const unsigned char* window, std::size_t offset, std::size_t length,
                     bool last);
    // The first position not yet visited.
    std::size_t next_position() const { return m_next; }
    const PdfPatternCounts& counts() const { return m_counts; }

private:
    // Tests every pattern at p; returns the next position to visit.
    std::size_t test_at(const PdfWindow& w, std::size_t p);
    void test_javascript(const PdfWindow& w, std::size_t p);

    bool m_vector_blocks;
    std::size_t m_next = 0;  // next cursor position to visit
    PdfPatternCounts m_counts;
};

// One pass over a complete buffer.
PdfPatternCounts count_pdf_patterns(const unsigned char* data, std::size_t size);

// The C library's atof restricted to plain decimal numbers (no "inf", "nan" or hexadecimal
// forms) and independent of the process locale: leading white space, the longest prefix that
// is a decimal floating-point number, 0 when there is none. Correctly rounded for the short
// texts it is used on (at most 17 significant digits are read exactly).
double decimal_atof(const char* text);

// The C library's atoi for the short texts the check makes: white space, sign, digits.
int decimal_atoi(const char* text);

}  // namespace korvane
