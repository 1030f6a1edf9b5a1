// Arbitrary bytes through the keyword triage: the fast pass must equal the plain reference
// pass, and nothing may read outside the input (ASan watches an exactly sized copy).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "pdfscan/pdf_keywords.h"
#include "tests/pdfscan/keyword_reference.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input, std::size_t size) {
    std::unique_ptr<unsigned char[]> data(new unsigned char[size ? size : 1]);
    if (size) std::memcpy(data.get(), input, size);
    const korvane::PdfKeywordCounts fast = korvane::count_pdf_keywords(data.get(), size);
    if (!korvane::reference::same_keywords(fast,
                                           korvane::reference::count_keywords(data.get(), size))) {
        std::fprintf(stderr, "keyword counts differ from the reference\n");
        std::abort();
    }
    return 0;
}
