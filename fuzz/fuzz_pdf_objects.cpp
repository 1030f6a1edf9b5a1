// Arbitrary bytes through the PDF object reader, the stream decoders, the decoded keyword table
// and the script finder. The first byte picks what else is done with the rest: one decoder
// with parameters from the next bytes (so every filter and predictor sees raw input, not only
// what survives the reader), or the whole reader. Bounds are small so that bombs are cheap.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "pdfscan/pdf_decoded_keywords.h"
#include "pdfscan/pdf_filters.h"
#include "pdfscan/pdf_objects.h"
#include "pdfscan/pdf_script_listing.h"
#include "pdfscan/pdf_scripts.h"

namespace {

const char* const kFilters[] = {"FlateDecode", "ASCIIHexDecode",  "ASCII85Decode",
                                "LZWDecode",   "RunLengthDecode", "DCTDecode"};

// Gives room of 1 to 7 bytes in turn, so that every cut of a decoder's output is tried.
struct ChunkSink final : korvane::PdfByteSink {
    korvane::PdfBytes bytes;
    unsigned char block[8] = {};
    std::size_t turn = 0;
    unsigned char* room(std::size_t& size) override {
        size = 1 + turn++ % 7;
        return block;
    }
    void commit(std::size_t size) override { bytes.insert(bytes.end(), block, block + size); }
    void put(const unsigned char* data, std::size_t size) override {
        bytes.insert(bytes.end(), data, data + size);
    }
};

void fuzz_decoder(const std::uint8_t* input, std::size_t size) {
    if (size < 4) return;
    korvane::PdfFilterStep step;
    step.name = kFilters[input[0] % 6];
    step.params.predictor = input[1] % 3 == 0 ? 1 : (input[1] % 3 == 1 ? 2 : 10 + input[1] % 6);
    step.params.colors = 1 + input[2] % 4;
    step.params.bits_per_component = 1 << (input[2] / 4 % 5);
    step.params.columns = 1 + input[3] % 16;
    step.params.early_change = input[3] >> 7;
    std::vector<unsigned char> data(input + 4, input + size);  // exactly sized for ASan
    korvane::PdfDecodeLimits limits;
    limits.max_output = 1u << 20;
    korvane::PdfBytes out;
    const korvane::PdfDecodeStatus status =
        korvane::decode_pdf_filter(step, data.data(), data.size(), out, limits);
    if (out.size() > limits.max_output) std::abort();
    // Streamed into a sink whose room is a few bytes at a time: the same bytes and status.
    ChunkSink sink;
    std::size_t produced = 0;
    bool sent = false;
    const korvane::PdfDecodeStatus streamed = korvane::decode_pdf_filters_to(
        {step}, data.data(), data.size(), sink, limits, produced, sent);
    if (streamed != status) std::abort();
    const bool kept =
        status == korvane::PdfDecodeStatus::ok || status == korvane::PdfDecodeStatus::bomb;
    if (kept && (sink.bytes != out || produced != out.size())) std::abort();
}

void fuzz_reader(const std::uint8_t* input, std::size_t size) {
    std::vector<unsigned char> data(input, input + size);
    korvane::PdfReadLimits limits;
    limits.max_stream_output = 1u << 20;
    limits.max_total_output = 4u << 20;
    limits.max_time = std::chrono::seconds(2);
    // Half the inputs with a values budget small enough to run out, so that files cut short
    // are read both ways alike too.
    limits.max_value_bytes = size % 2 != 0 ? 4096 : std::size_t{16} << 20;
    const korvane::PdfDocument doc = korvane::read_pdf_document(data.data(), data.size(), limits);
    std::size_t total = 0;
    for (const auto& buffer : doc.buffers) total += buffer->size();
    if (total > limits.max_total_output) std::abort();
    if (doc.value_bytes > limits.max_value_bytes) std::abort();
    if (doc.objects_cut && doc.streams_failed == 0) std::abort();
    const korvane::PdfDecodedKeywords decoded = korvane::count_decoded_pdf_keywords(doc);
    // Counted while the streams are decoded: the same table as over the plain twin (for a
    // file the raw table counts; one without a signature is not read by the former).
    const korvane::PdfDecodedKeywords streamed =
        korvane::count_decoded_pdf_keywords(data.data(), data.size(), limits);
    const bool signed_file = korvane::pdf_keyword_start(data.data(), data.size()) <= data.size();
    if (signed_file && !doc.timed_out && !streamed.timed_out && !(streamed == decoded))
        std::abort();
    const std::vector<korvane::PdfScript> scripts = korvane::find_pdf_scripts(doc);
    (void)korvane::format_pdf_scripts("fuzz.pdf", scripts);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input, std::size_t size) {
    if (size == 0) return 0;
    if (input[0] < 0x20) {
        fuzz_decoder(input + 1, size - 1);
    } else {
        fuzz_reader(input, size);  // a PDF begins with "%", above the decoder range
    }
    return 0;
}
