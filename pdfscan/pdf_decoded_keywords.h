// The keyword table of a PDF file as it reads once its streams are decoded: the same twenty
// counts as the raw table, taken over the file in which every stream that could be decoded is
// replaced by its decoded bytes (object streams' contents included, nested ones too). Names are
// counted with their #xx escapes resolved, as in the raw table. A stream that could not be
// decoded stays as it is in the file and is counted raw.
#pragma once

#include <cstddef>
#include <functional>

#include "pdfscan/pdf_keywords.h"
#include "pdfscan/pdf_objects.h"

namespace korvane {

struct PdfDecodedKeywords {
    PdfKeywordCounts counts;          // counts.counted as for the raw table
    std::size_t streams = 0;          // stream objects found
    std::size_t streams_decoded = 0;  // streams with filters whose decoded bytes were counted
    std::size_t streams_failed = 0;   // streams with filters counted raw (bad data, no decoder,
                                      // out of time)
    std::size_t streams_bombed = 0;   // streams whose output reached the bound; counted up to it
    bool timed_out = false;
    bool operator==(const PdfDecodedKeywords&) const = default;
};

// The file with every decoded stream body replaced by its decoded bytes.
PdfBytes pdf_plain_twin(const PdfDocument& doc);

// `raw`, when given, is the raw table of the same bytes: it is the answer when no stream was
// decoded, which spares a second pass over a large file.
PdfDecodedKeywords count_decoded_pdf_keywords(const unsigned char* data, std::size_t size,
                                              const PdfReadLimits& limits = {},
                                              const PdfKeywordCounts* raw = nullptr);

// The same with the raw table asked for only when it is the answer (no stream was decoded), so
// that it may still be being counted elsewhere while the objects are read.
using PdfRawTable = std::function<PdfKeywordCounts()>;
PdfDecodedKeywords count_decoded_pdf_keywords(const unsigned char* data, std::size_t size,
                                              const PdfReadLimits& limits,
                                              const PdfRawTable& raw_table);

// The same from a document already read (data and size are the document's).
PdfDecodedKeywords count_decoded_pdf_keywords(const PdfDocument& doc,
                                              const PdfKeywordCounts* raw = nullptr);

}  // namespace korvane
