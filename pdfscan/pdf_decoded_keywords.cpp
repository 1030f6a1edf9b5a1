#include "pdfscan/pdf_decoded_keywords.h"

#include <algorithm>
#include <functional>
#include <map>

namespace korvane {

PdfBytes pdf_plain_twin(const PdfDocument& doc) {
    // Stream objects by the buffer their body lies in (-1: the file), in body order.
    std::map<int, std::vector<const PdfIndirectObject*>> inside;
    for (const PdfIndirectObject& o : doc.objects) {
        if (o.has_stream && o.decoded >= 0) inside[o.buffer].push_back(&o);
    }
    for (auto& [buffer, list] : inside) {
        std::sort(list.begin(), list.end(),
                  [](const PdfIndirectObject* a, const PdfIndirectObject* b) {
                      return a->body < b->body;
                  });
    }
    PdfBytes out;
    // At most the file and every decoded body: one allocation, no copies while it grows.
    std::size_t bound = doc.size;
    for (const auto& buffer : doc.buffers) bound += buffer->size();
    out.reserve(bound);
    // Depth is bounded: a buffer is the decoded body of a stream in a buffer of lower depth.
    std::function<void(int, const unsigned char*, std::size_t)> emit =
        [&](int buffer, const unsigned char* data, std::size_t size) {
            auto found = inside.find(buffer);
            const unsigned char* at = data;
            const unsigned char* end = data + size;
            if (found != inside.end()) {
                for (const PdfIndirectObject* o : found->second) {
                    if (o->body < at || o->body + o->body_size > end) continue;  // overlapping
                    out.insert(out.end(), at, o->body);
                    const PdfBytes& decoded = *doc.buffers[static_cast<std::size_t>(o->decoded)];
                    emit(o->decoded, decoded.data(), decoded.size());
                    at = o->body + o->body_size;
                }
            }
            out.insert(out.end(), at, end);
        };
    emit(-1, doc.data, doc.size);
    return out;
}

PdfDecodedKeywords count_decoded_pdf_keywords(const PdfDocument& doc, const PdfKeywordCounts* raw) {
    PdfDecodedKeywords result;
    for (const PdfIndirectObject& o : doc.objects) {
        if (!o.has_stream) continue;
        ++result.streams;
        if (o.decoded >= 0) ++result.streams_decoded;
    }
    result.streams_failed = doc.streams_failed;
    result.streams_bombed = doc.streams_bombed;
    result.timed_out = doc.timed_out;
    if (result.streams_decoded == 0) {
        result.counts = raw ? *raw : count_pdf_keywords(doc.data, doc.size);
    } else {
        const PdfBytes twin = pdf_plain_twin(doc);
        result.counts = count_pdf_keywords(twin.data(), twin.size());
    }
    return result;
}

PdfDecodedKeywords count_decoded_pdf_keywords(const unsigned char* data, std::size_t size,
                                              const PdfReadLimits& limits,
                                              const PdfKeywordCounts* raw) {
    // A file the raw table does not count (no "%PDF" near its start) is not read either.
    if (pdf_keyword_start(data, size) > size) return PdfDecodedKeywords{};
    return count_decoded_pdf_keywords(read_pdf_document(data, size, limits), raw);
}

}  // namespace korvane
