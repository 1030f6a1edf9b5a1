// Keyword triage of a whole PDF file: how often each of twenty PDF words and names occurs, and
// how many of the names were written with "#xx" escapes (a common way to hide "/JavaScript"
// from scanners that match raw bytes). The counts follow the rules of the widely used pdfid
// table, so an analyst can compare the two outputs number for number:
//
// - A file is counted only when "%PDF" occurs within its first 1024 bytes. Counting starts
//   after the signature line: at the first CR or LF among the ten bytes after "%PDF", or at the
//   tenth of them when none is one. A file that ends among those ten bytes before a CR or LF is
//   counted with every count 0.
// - A word is a maximal run of ASCII letters and digits; a word that directly follows "/" is a
//   name. Inside a name, "#" and two hexadecimal digits add the byte they encode (and mark the
//   name as hex-coded); a "#" without two hex digits ends the name, is dropped, and the word
//   after it is still a name. The end of the file ends the last word.
// - Words and decoded names are compared byte for byte, case-sensitive. Stream contents are
//   read like any other bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace korvane {

inline constexpr std::size_t kPdfKeywordCount = 20;

// The keywords in table order: seven words, then thirteen names (with their "/").
inline constexpr std::array<const char*, kPdfKeywordCount> kPdfKeywords = {
    "obj",          "endobj",      "stream",  "endstream",     "xref",
    "trailer",      "startxref",   "/Page",   "/Encrypt",      "/ObjStm",
    "/JS",          "/JavaScript", "/AA",     "/OpenAction",   "/AcroForm",
    "/JBIG2Decode", "/RichMedia",  "/Launch", "/EmbeddedFile", "/XFA"};

struct PdfKeywordCounts {
    bool counted = false;  // false: no "%PDF" in the first 1024 bytes, so no counts at all
    std::array<std::uint64_t, kPdfKeywordCount> count{};
    std::array<std::uint64_t, kPdfKeywordCount> hexcode{};  // names only; words stay 0
    bool operator==(const PdfKeywordCounts&) const = default;
};

// Where counting starts, or `size + 1` when the file has no signature in its first 1024 bytes.
// A result of `size` means the file is counted with every count 0.
std::size_t pdf_keyword_start(const unsigned char* data, std::size_t size);

// One pass over the whole file. Reads only data[0, size).
PdfKeywordCounts count_pdf_keywords(const unsigned char* data, std::size_t size);

// What the pass carries from one window to the next: where counting starts, a name whose run
// the window's end cut, and the end of the last name run read.
struct PdfKeywordPassState {
    std::size_t start = 0;
    std::size_t name_run_end = 0;
    bool in_name = false;
    std::size_t name_at = 0;  // where the open name run goes on
    char name[12] = {};       // its decoded bytes so far (the longest name has twelve)
    std::size_t length = 0;   // decoded length of the current name (may exceed twelve)
    bool hex = false;
};

// The same pass over a file that arrives in windows: each window holds `length` bytes from
// input offset `offset` on and must begin at or before next_position() of the window before
// (the first window at 0); `last` for the window that ends the file. The counts equal those of
// count_pdf_keywords over the whole file, wherever the windows end.
class PdfKeywordScanner {
public:
    void feed_window(const unsigned char* window, std::size_t offset, std::size_t length,
                     bool last);
    // The first byte a later window must still hold (SIZE_MAX when nothing more is needed).
    std::size_t next_position() const;
    const PdfKeywordCounts& counts() const { return m_counts; }

private:
    bool m_started = false;
    std::size_t m_next = 0;
    PdfKeywordPassState m_state;
    PdfKeywordCounts m_counts;
};

// The table's cell for one keyword: "N", or "N(M)" when M of the N were hex-coded.
std::string format_keyword_cell(std::uint64_t count, std::uint64_t hexcode);

// The non-zero counts as "keyword N" lines (cells as above), for a tooltip; empty when none.
std::string describe_nonzero_keywords(const PdfKeywordCounts& counts);

}  // namespace korvane
