// Arbitrary bytes through the keyword triage: the fast pass, whole and fed in windows, must
// equal the plain reference pass, and nothing may read outside the input or a window (ASan
// watches exactly sized copies).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "pdfscan/pdf_keywords.h"
#include "tests/pdfscan/keyword_reference.h"
#include "window_feed.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input, std::size_t size) {
    std::unique_ptr<unsigned char[]> data(new unsigned char[size ? size : 1]);
    if (size) std::memcpy(data.get(), input, size);
    const korvane::PdfKeywordCounts fast = korvane::count_pdf_keywords(data.get(), size);
    if (!korvane::reference::same_keywords(fast,
                                           korvane::reference::count_keywords(data.get(), size))) {
        std::fprintf(stderr, "keyword counts differ from the reference\n");
        std::abort();
    }
    korvane::PdfKeywordScanner windows;
    feed_in_windows(windows, data.get(), size);
    require(windows.counts() == fast, "keyword pass in windows");
    return 0;
}
