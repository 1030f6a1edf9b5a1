// Stream filters of PDF documents: FlateDecode (zlib) with the PNG and TIFF predictors,
// ASCIIHexDecode, ASCII85Decode, LZWDecode and RunLengthDecode, alone or chained.
//
// Every decoder writes at most `max_output` bytes and stops there (a decompression bomb is
// reported as such, with the bytes up to the bound kept), and gives up once `deadline` has
// passed. Input is never read outside [data, data + size).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace korvane {

using PdfBytes = std::vector<unsigned char>;
using PdfClock = std::chrono::steady_clock;

enum class PdfDecodeStatus {
    ok,           // the whole stream was decoded
    bomb,         // the output reached max_output; the bytes up to the bound are kept
    failed,       // the data is not valid for the filter (nothing usable came out)
    unsupported,  // a filter that is not decoded here (DCTDecode, JBIG2Decode, Crypt...)
    timeout,      // the deadline passed
};

// Parameters of one filter (its /DecodeParms entries; the defaults are the format's).
struct PdfFilterParams {
    int predictor = 1;
    int colors = 1;
    int bits_per_component = 8;
    int columns = 1;
    int early_change = 1;
};

struct PdfFilterStep {
    std::string name;  // without "/", full or abbreviated ("FlateDecode", "Fl")
    PdfFilterParams params;
};

struct PdfDecodeLimits {
    std::size_t max_output = std::size_t{64} << 20;
    PdfClock::time_point deadline = PdfClock::time_point::max();
};

// One filter; `out` is replaced by the output (partial output is kept on bomb).
PdfDecodeStatus decode_pdf_filter(const PdfFilterStep& step, const unsigned char* data,
                                  std::size_t size, PdfBytes& out, const PdfDecodeLimits& limits);

// The filters in order, each reading the output of the one before. An empty chain copies.
PdfDecodeStatus decode_pdf_filters(const std::vector<PdfFilterStep>& chain,
                                   const unsigned char* data, std::size_t size, PdfBytes& out,
                                   const PdfDecodeLimits& limits);

// Where decoded bytes go when they are not kept: the keyword count of a document reads each
// chunk as it comes out of the decoder, while it is still in the cache.
class PdfByteSink {
public:
    virtual ~PdfByteSink() = default;
    // Room for the decoder to write into: at least one byte, `size` set to how many.
    virtual unsigned char* room(std::size_t& size) = 0;
    // `size` bytes were written at the start of the last room().
    virtual void commit(std::size_t size) = 0;
    // Bytes that lie elsewhere.
    virtual void put(const unsigned char* data, std::size_t size) = 0;
};

// The same as decode_pdf_filters, with the output handed to `sink` instead of kept: on `ok` and
// `bomb` the sink got exactly the bytes decode_pdf_filters would have put in `out`; on another
// status it may have got part of them (`sent` says whether it got anything). A last FlateDecode
// without a predictor writes straight into the sink's room; other chains go through a buffer.
// `produced` gets the number of bytes sent.
PdfDecodeStatus decode_pdf_filters_to(const std::vector<PdfFilterStep>& chain,
                                      const unsigned char* data, std::size_t size,
                                      PdfByteSink& sink, const PdfDecodeLimits& limits,
                                      std::size_t& produced, bool& sent);

// Undoes a PNG (10..15) or TIFF (2) predictor in place of `data`; false for bad parameters.
bool undo_pdf_predictor(const PdfFilterParams& params, PdfBytes& data);

}  // namespace korvane
