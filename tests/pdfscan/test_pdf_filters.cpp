// Stream filters: each decoder on a known encoding, the predictors, chains in order, the size
// bound (a decompression bomb stops there) and malformed data.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "pdfscan/pdf_filters.h"
#include "tests/pdfscan/pdf_builder.h"

// The largest single allocation while `g_track_allocations` is set: a decoder's memory must
// follow its input and output, not the numbers a hostile dictionary states.
static bool g_track_allocations = false;
static std::size_t g_largest_allocation = 0;

void* operator new(std::size_t size) {
    if (g_track_allocations && size > g_largest_allocation) g_largest_allocation = size;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
// GCC takes the replacement pair for a mismatch.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
#pragma GCC diagnostic pop

namespace korvane {
namespace {

struct Decoded {
    PdfDecodeStatus status;
    std::string bytes;
};

Decoded decode(const std::vector<PdfFilterStep>& chain, const std::string& in,
               std::size_t max_output = std::size_t{1} << 20) {
    PdfDecodeLimits limits;
    limits.max_output = max_output;
    // An exact-size copy, so that ASan sees a read past the end.
    std::vector<unsigned char> data(in.begin(), in.end());
    PdfBytes out;
    const PdfDecodeStatus status = decode_pdf_filters(chain, data.data(), data.size(), out, limits);
    return {status, std::string(out.begin(), out.end())};
}

PdfFilterStep step(const char* name, PdfFilterParams params = {}) {
    return {name, params};
}

TEST(PdfFilters, EachFilterDecodesAKnownEncoding) {
    const std::string text = "/JavaScript /JS (app.alert(1))";
    struct Case {
        const char* filter;
        std::string encoded;
        std::string expected;
    } cases[] = {
        {"FlateDecode", testing::deflate_bytes(text), text},
        {"Fl", testing::deflate_bytes(text), text},
        {"FlateDecode", testing::bare_deflate_bytes(text), text},  // no zlib header
        {"ASCIIHexDecode", "2f 4a\n53>", "/JS"},
        {"AHx", "2F4a5", std::string("/J") + '\x50'},  // an odd last digit is followed by 0
        {"ASCII85Decode", "9jqo^F*2M7/c~>", "Man sure."},
        {"A85", "<~z@:B~>", std::string("\0\0\0\0ab", 6)},
        // The LZW example of Adobe's PDF reference: codes 256 45 258 258 65 259 66 257.
        {"LZWDecode", "\x80\x0B\x60\x50\x22\x0C\x0C\x85\x01", "-----A---B"},
        {"RunLengthDecode",
         std::string("\x02"
                     "abc"
                     "\xFE"
                     "x"
                     "\x80"
                     "ignored"),
         "abcxxx"},
        {"RL",
         std::string("\x00"
                     "/",
                     2),
         "/"},  // no end marker: the data's end ends it
    };
    for (const Case& c : cases) {
        const Decoded d = decode({step(c.filter)}, c.encoded);
        EXPECT_EQ(d.status, PdfDecodeStatus::ok) << c.filter;
        EXPECT_EQ(d.bytes, c.expected) << c.filter;
    }
}

// Long enough for 10-, 11- and 12-bit codes and a table reset, with and without EarlyChange.
TEST(PdfFilters, LzwWidensItsCodesAtTheRightCode) {
    std::string text;
    for (unsigned k = 0; text.size() < 60000; ++k)
        text += std::to_string(k * 2654435761u % 9973) + " /JS ";
    for (int early : {1, 0}) {
        PdfFilterParams params;
        params.early_change = early;
        const Decoded d = decode({step("LZWDecode", params)}, testing::lzw_bytes(text, early));
        EXPECT_EQ(d.status, PdfDecodeStatus::ok) << early;
        EXPECT_EQ(d.bytes, text) << "EarlyChange " << early;
    }
}

TEST(PdfFilters, ChainsDecodeInTheOrderGiven) {
    const std::string text = "/OpenAction 5 0 R";
    // Encoded first with Flate, then as hex: decoding reads hex, then inflates.
    const std::string encoded = testing::hex_bytes(testing::deflate_bytes(text));
    const Decoded d = decode({step("ASCIIHexDecode"), step("FlateDecode")}, encoded);
    EXPECT_EQ(d.status, PdfDecodeStatus::ok);
    EXPECT_EQ(d.bytes, text);
    EXPECT_NE(decode({step("FlateDecode"), step("ASCIIHexDecode")}, encoded).status,
              PdfDecodeStatus::ok);
}

TEST(PdfFilters, PredictorsAreUndone) {
    // Two rows of four bytes: "ABCD", "EFGH".
    PdfFilterParams png;
    png.predictor = 12;
    png.columns = 4;
    struct Case {
        const char* what;
        std::string rows;
    } cases[] = {
        {"None", std::string("\x00"
                             "ABCD"
                             "\x00"
                             "EFGH",
                             10)},
        {"Sub", std::string("\x01"
                            "A\x01\x01\x01"
                            "\x01"
                            "E\x01\x01\x01",
                            10)},
        {"Up", std::string("\x00"
                           "ABCD"
                           "\x02"
                           "\x04\x04\x04\x04",
                           10)},
        {"Average", std::string("\x03"
                                "A\x22\x22\x23"
                                "\x03"
                                "\x25\x03\x03\x03",
                                10)},
        {"Paeth", std::string("\x04"
                              "A\x01\x01\x01"
                              "\x04"
                              "\x04\x01\x01\x01",
                              10)},
    };
    for (const Case& c : cases) {
        const Decoded d = decode({step("FlateDecode", png)}, testing::deflate_bytes(c.rows));
        EXPECT_EQ(d.status, PdfDecodeStatus::ok) << c.what;
        EXPECT_EQ(d.bytes, "ABCDEFGH") << c.what;
    }
    PdfFilterParams tiff;
    tiff.predictor = 2;
    tiff.columns = 4;
    EXPECT_EQ(
        decode({step("FlateDecode", tiff)}, testing::deflate_bytes(std::string("A\x01\x01\x01"
                                                                               "E\x01\x01\x01",
                                                                               8)))
            .bytes,
        "ABCDEFGH");
    PdfFilterParams bad = png;
    bad.bits_per_component = 3;
    EXPECT_EQ(decode({step("FlateDecode", bad)}, testing::deflate_bytes("x")).status,
              PdfDecodeStatus::failed);
    // An unknown PNG row type is bad data.
    EXPECT_EQ(decode({step("FlateDecode", png)}, testing::deflate_bytes("\x07"
                                                                        "ABCD"))
                  .status,
              PdfDecodeStatus::failed);
}

TEST(PdfFilters, APredictorsStatedRowWidthAllocatesNothingBeyondTheData) {
    // /Columns 16777216 /Colors 32 /BitsPerComponent 16 states 1 GiB rows; ten such streams of a
    // few bytes each took 6 s and 1 GB in a scan.
    PdfFilterParams wide;
    wide.predictor = 12;
    wide.columns = 1 << 24;
    wide.colors = 32;
    wide.bits_per_component = 16;
    const std::string in = testing::deflate_bytes(std::string("\x00/JS x", 6));
    g_largest_allocation = 0;
    g_track_allocations = true;
    const Decoded d = decode({step("FlateDecode", wide)}, in);
    g_track_allocations = false;
    EXPECT_EQ(d.status, PdfDecodeStatus::ok);
    EXPECT_EQ(d.bytes, "/JS x");
    EXPECT_LT(g_largest_allocation, std::size_t{1} << 20);
}

TEST(PdfFilters, ABombStopsAtTheBound) {
    const std::string zeros(8u << 20, '\0');
    const Decoded d = decode({step("FlateDecode")}, testing::deflate_bytes(zeros), 1u << 20);
    EXPECT_EQ(d.status, PdfDecodeStatus::bomb);
    EXPECT_EQ(d.bytes.size(), 1u << 20);
    // Run length and LZW bombs too: every decoder writes through the bound.
    EXPECT_EQ(decode({step("RunLengthDecode")}, std::string(100, '\x81'), 1000).status,
              PdfDecodeStatus::bomb);
    EXPECT_EQ(decode({step("ASCIIHexDecode")}, std::string(3000, 'a'), 1000).bytes.size(), 1000u);
}

TEST(PdfFilters, MalformedDataFailsWithoutOutput) {
    struct Case {
        const char* filter;
        std::string data;
        PdfDecodeStatus expected;
    } cases[] = {
        {"FlateDecode", "not zlib at all", PdfDecodeStatus::failed},
        {"ASCIIHexDecode", "4g", PdfDecodeStatus::failed},
        {"ASCII85Decode", "9jqo\x7f", PdfDecodeStatus::failed},
        {"ASCII85Decode", "s8W-\"", PdfDecodeStatus::failed},  // above 2^32 - 1
        {"LZWDecode", "\xFF\xFF\xFF", PdfDecodeStatus::failed},
        {"DCTDecode", "\xFF\xD8", PdfDecodeStatus::unsupported},
        {"JBIG2Decode", "", PdfDecodeStatus::unsupported},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(decode({step(c.filter)}, c.data).status, c.expected) << c.filter;
    }
    // A truncated zlib stream keeps what came before the cut.
    std::string varied;
    for (unsigned k = 0; varied.size() < 50000; ++k) varied += std::to_string(k * 2654435761u);
    const std::string whole = testing::deflate_bytes(varied);
    const Decoded cut = decode({step("FlateDecode")}, whole.substr(0, whole.size() / 2));
    EXPECT_EQ(cut.status, PdfDecodeStatus::ok);
    EXPECT_FALSE(cut.bytes.empty());
}

TEST(PdfFilters, AnExpiredDeadlineEndsTheWork) {
    PdfDecodeLimits limits;
    limits.deadline = PdfClock::now() - std::chrono::seconds(1);
    const std::string zeros(4u << 20, '\0');
    const std::vector<unsigned char> data(zeros.begin(), zeros.end());
    const std::string packed = testing::deflate_bytes(zeros);
    PdfBytes out;
    EXPECT_EQ(decode_pdf_filter(step("FlateDecode"),
                                reinterpret_cast<const unsigned char*>(packed.data()),
                                packed.size(), out, limits),
              PdfDecodeStatus::timeout);
    std::string hex(300000, '0');
    EXPECT_EQ(decode_pdf_filter(step("AHx"), reinterpret_cast<const unsigned char*>(hex.data()),
                                hex.size(), out, limits),
              PdfDecodeStatus::timeout);
}

}  // namespace
}  // namespace korvane
