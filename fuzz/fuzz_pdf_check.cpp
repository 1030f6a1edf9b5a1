// Arbitrary bytes through the PDF check: the fast pattern pass (whole, fed in pieces and in
// windows) must equal the plain reference pass, the texts must fit their fields, and nothing
// may read outside the input or a window (ASan watches exactly sized copies).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "pdfscan/pdf_patterns.h"
#include "pdfscan/pdf_scan_result.h"
#include "platform/text_escape.h"
#include "require.h"
#include "tests/pdfscan/reference_pass.h"
#include "window_feed.h"

namespace {

bool fits(const char (&field)[20]) {
    return std::memchr(field, 0, sizeof field) != nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input, std::size_t size) {
    // An exact-size heap copy, so that a read one past the end is caught.
    std::unique_ptr<unsigned char[]> data(new unsigned char[size ? size : 1]);
    if (size) std::memcpy(data.get(), input, size);

    const korvane::PdfPatternCounts expected = korvane::reference::count_patterns(data.get(), size);
    require(
        korvane::reference::same_counts(korvane::count_pdf_patterns(data.get(), size), expected),
        "whole pass");

    // The loader's pieces: sizes taken from the input itself.
    korvane::PdfPatternScanner pieces;
    std::size_t available = 0;
    for (std::size_t i = 0; available < size; ++i) {
        available += 1 + (size ? data[i % size] : 0) * 3;
        if (available > size) available = size;
        pieces.feed(data.get(), size, available);
    }
    pieces.feed(data.get(), size, size);
    require(korvane::reference::same_counts(pieces.counts(), expected), "pass in pieces");
    korvane::PdfPatternScanner bytewise(false);
    bytewise.feed(data.get(), size, size);
    require(korvane::reference::same_counts(bytewise.counts(), expected), "byte-by-byte pass");
    korvane::PdfPatternScanner windows;
    feed_in_windows(windows, data.get(), size);
    require(korvane::reference::same_counts(windows.counts(), expected), "pass in windows");

    korvane::PdfScanResult record("fuzz.pdf");
    korvane::check_pdf_bytes(record, data.get(), size);
    for (const auto* f : {&record.version_text, &record.object_text, &record.xref_text,
                          &record.javascript_text, &record.verdict_text, &record.stream_text})
        require(fits(*f), "text field");
    (void)korvane::escape_text(record.version_text);

    // The decimal rule agrees with strtod in the C locale wherever strtod's extra forms
    // (inf, nan, hexadecimal) cannot occur.
    if (size >= 3) {
        char text[4] = {char(data[0]), char(data[1]), char(data[2]), 0};
        if (!std::strpbrk(text, "iInNxXpP")) {
            const double ours = korvane::decimal_atof(text);
            const double theirs = std::strtod(text, nullptr);
            require(ours == theirs || (ours != ours && theirs != theirs), "decimal_atof");
        }
    }
    return 0;
}
