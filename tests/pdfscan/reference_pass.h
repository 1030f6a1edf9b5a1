// The pattern counts computed the plain way: one loop for "JavaScript", then the single cursor
// pass with its five tests in order. The fast scanner must agree with it on every input.
#pragma once

#include <cstddef>
#include <cstring>

#include "pdfscan/pdf_patterns.h"

namespace korvane::reference {

// Tests whether a text stands at a position without reading past the end, and builds the counts
// mainly from that test. "JavaScript" has a pass of its own because the second pass jumps ahead
// after "/Info" and would miss matches there. same_counts compares two finished results.
inline bool at(const unsigned char* d, std::size_t size, std::size_t p, const char* s) {
    const std::size_t n = std::strlen(s);
    return p + n <= size && std::memcmp(d + p, s, n) == 0;
}

inline PdfPatternCounts count_patterns(const unsigned char* d, std::size_t size) {
    PdfPatternCounts c;
    for (std::size_t p = 0; p < size; ++p) {
        if (at(d, size, p, "JavaScript")) {
            ++c.js_count;
            c.js_offset = static_cast<std::int32_t>(p);
        }
    }
    for (std::size_t p = 0; p < size; ++p) {
        if (at(d, size, p, "ndstream")) ++c.stream_count;
        if (at(d, size, p, " obj")) ++c.obj_count;
        if (at(d, size, p, "endobj")) ++c.endobj_count;
        if (p + 2 < size && d[p] == ' ' && d[p + 1] == 'n' && (d[p + 2] == '\r' || d[p + 2] == ' '))
            ++c.xref_count;
        if (at(d, size, p, "/Info")) {
            // At most five bytes are read, and only a space ends them early. info_digits is shared
            // by the whole input, so "/Info 7 0 R /Info 9 0 R" leaves "79". A NUL adds nothing,
            // since strlen does not grow.
            for (std::size_t q = p + 6; q <= p + 10 && q < size; ++q) {
                if (d[q] == ' ') break;
                if (std::strlen(c.info_digits) < 2) {
                    c.info_digits[std::strlen(c.info_digits)] = static_cast<char>(d[q]);
                }
            }
            // With the loop's own ++p the cursor goes on at p + 7, so an "endobj" starting at p +
            // 6 is not counted.
            p += 6;
        }
    }
    c.info_length = static_cast<int>(std::strlen(c.info_digits));
    return c;
}

inline bool same_counts(const PdfPatternCounts& a, const PdfPatternCounts& b) {
    return a.js_count == b.js_count && a.js_offset == b.js_offset &&
           a.stream_count == b.stream_count && a.obj_count == b.obj_count &&
           a.endobj_count == b.endobj_count && a.xref_count == b.xref_count &&
           a.info_length == b.info_length &&
           std::memcmp(a.info_digits, b.info_digits, sizeof a.info_digits) == 0;
}

}  // namespace korvane::reference
