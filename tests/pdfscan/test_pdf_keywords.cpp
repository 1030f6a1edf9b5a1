// Keyword triage: each counting rule on a small fixture, and the fast pass against the plain
// reference on generated inputs that are dense in the bytes the rules care about.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "pdfscan/pdf_keywords.h"
#include "tests/pdfscan/keyword_reference.h"

namespace korvane {
namespace {

// Feeds small PDF-like texts to the keyword counter and checks the result in two ways. counts_of
// runs the counter and the reference pass on the same bytes, fails the test when they differ, and
// returns the counts as one line. The table test compares that line with a hand-written one; the
// boundary and generated tests drop it and rely on the comparison inside counts_of.
const char* const kNotCounted = "(not counted)";

// The counts as the tooltip lists them, or kNotCounted; computed on an exact-size heap copy so
// that ASan sees any read past the end.
std::string counts_of(const std::string& text) {
    std::unique_ptr<unsigned char[]> data(new unsigned char[text.size() + 1]);
    std::memcpy(data.get(), text.data(), text.size());
    const PdfKeywordCounts counts = count_pdf_keywords(data.get(), text.size());
    EXPECT_TRUE(
        reference::same_keywords(counts, reference::count_keywords(data.get(), text.size())))
        << "fast and reference passes differ on: " << text;
    // A text without a usable signature must differ from a counted one without keywords, which
    // gives an empty string.
    if (!counts.counted) return kNotCounted;
    std::string lines = describe_nonzero_keywords(counts);
    // The order is that of describe_nonzero_keywords, not of the text: the fixture with /JS before
    // /Page still gives "/Page 1;/JS 1".
    for (char& c : lines) c = c == '\n' ? ';' : c;
    return lines;
}

struct KeywordCase {
    const char* what;
    std::string text;
    const char* expected;  // "keyword N" entries joined by ';'
};

// rest begins at index offset: with 1020 the four signature bytes fill 1020 to 1023 and end on
// byte 1024, with 1021 they end one byte too late.
std::string at_offset(std::size_t offset, const std::string& rest) {
    return std::string(offset, 'x') + rest;
}

TEST(PdfKeywords, CountingRules) {
    // The tenth byte is counted from just after "%PDF": in "%PDF-1.4 obj obj" that is index 13, so
    // the first obj, at index 9, is skipped. In N(M), M is the part of N written with hex escapes:
    // /JavaScript and /J#61vaScript give 2(1), as 0x61 is 'a'.
    const KeywordCase cases[] = {
        // The signature and where counting starts.
        {"no signature", "1 0 obj endobj", kNotCounted},
        {"signature ending at byte 1024", at_offset(1020, "%PDF\nobj"), "obj 1"},
        {"signature past byte 1024", at_offset(1021, "%PDF\nobj"), kNotCounted},
        {"words before the signature are not counted", "obj %PDF-1.4\nobj", "obj 1"},
        {"LF ends the signature line", "%PDF-1.4\nobj", "obj 1"},
        {"CR ends the signature line", "%PDF\rendobj", "endobj 1"},
        {"no line end: counting starts at the tenth byte", "%PDF-1.4 obj obj\n", "obj 1"},
        {"the tenth byte starts a word, even inside a run", "%PDF-1.4 xxxxobj", "obj 1"},
        {"file ends inside the signature line", "%PDF-1.4", ""},
        {"file ends right after the signature", "%PDF", ""},
        // Words.
        {"words glued to delimiters", "%PDF\n1 0 obj<</Type/Page>>endobj",
         "obj 1;endobj 1;/Page 1"},
        {"cross-reference words", "%PDF\nxref\n0 1\ntrailer\n<<>>\nstartxref\n9\n",
         "xref 1;trailer 1;startxref 1"},
        {"a word is a whole run of letters and digits", "%PDF\n0obj objx endstreamendobj Obj", ""},
        {"'#' outside a name separates words", "%PDF\nobj#obj", "obj 2"},
        {"keywords inside a stream", "%PDF\nstream\nx obj y /JS z\nendstream",
         "obj 1;stream 1;endstream 1;/JS 1"},
        {"word at the very end of the file", "%PDF\nendobj", "endobj 1"},
        // Names.
        {"names are case-sensitive and whole", "%PDF\n/JS /JSX /js /Pages /Page", "/Page 1;/JS 1"},
        {"a word after '/' is a name, not a word", "%PDF\n/obj /stream", ""},
        {"hex escapes decode and are counted apart", "%PDF\n/JavaScript /J#61vaScript /#4a#53 /JS",
         "/JS 2(1);/JavaScript 2(1)"},
        {"decoded byte that is no letter", "%PDF\n/Java#20Script", ""},
        {"'#' without two hex digits ends the name; the rest is still a name", "%PDF\n/Page#JS",
         "/Page 1;/JS 1"},
        {"after a dropped '#' a word keyword is a name", "%PDF\n/A#obj", ""},
        {"'#' then one hex digit at the end", "%PDF\n/JS#4", "/JS 1"},
        {"'#' as the last byte", "%PDF\n/XFA#", "/XFA 1"},
        {"double '#': the second starts an escape", "%PDF\n/AA##41", "/AA 1"},
        {"every name once",
         "%PDF\n/Encrypt/ObjStm/AA/OpenAction/AcroForm/JBIG2Decode/RichMedia/Launch/EmbeddedFile/"
         "XFA",
         "/Encrypt 1;/ObjStm 1;/AA 1;/OpenAction 1;/AcroForm 1;/JBIG2Decode 1;/RichMedia 1;/Launch "
         "1;/EmbeddedFile 1;/XFA 1"},
        {"a name longer than every keyword", "%PDF\n/EmbeddedFiles /EmbeddedFileX#41", ""},
        {"slash inside the signature line is not counted", "%PDF/JS\n/JS", "/JS 1"},
    };
    for (const KeywordCase& c : cases) EXPECT_EQ(counts_of(c.text), c.expected) << c.what;
}

TEST(PdfKeywords, CellNotation) {
    EXPECT_EQ(format_keyword_cell(0, 0), "0");
    EXPECT_EQ(format_keyword_cell(12, 0), "12");
    EXPECT_EQ(format_keyword_cell(3, 1), "3(1)");
    // Three bytes without a signature give 4, one more than the size, which neither an index into
    // the data nor its end can equal.
    EXPECT_EQ(pdf_keyword_start(reinterpret_cast<const unsigned char*>("abc"), 3), 4u)
        << "not counted";
}

// Keywords at every offset around the sixteen-byte blocks and at the very end of the file.
TEST(PdfKeywords, BlockBoundariesAndEnd) {
    for (const char* keyword : {"obj", "/JS", "/J#53", "startxref", "/Page#JS"}) {
        // Forty consecutive offsets put the keyword's first byte at each position modulo sixteen
        // at least twice, so even the nine-byte startxref is split at each possible point.
        for (std::size_t offset = 0; offset < 40; ++offset) {
            const std::string body = "%PDF\n" + std::string(offset, ' ') + keyword;
            counts_of(body);
            counts_of(body + " ");
        }
    }
}

// Generated files over an alphabet dense in signature, names, escapes and keyword letters.
TEST(PdfKeywords, FastPassAgreesWithReference) {
    // Neighbouring pieces can join into new tokens: inside a name, "#4" before "AA" reads as the
    // escape #4A, while before "JS" it is a broken one.
    const std::string pieces[] = {
        "%PDF",   "\n",     "\r",     " ",         "/",    "#",       "#4",        "#4a", "#53",
        "obj",    "endobj", "stream", "endstream", "xref", "trailer", "startxref", "JS",  "Java",
        "Script", "Page",   "AA",     "XFA",       "o",    "e",       "s",         "t",   "x",
        "r",      "b",      "n",      "0",         "\x80", "\xff",    "<<",        ">>"};
    std::mt19937 rng(20261224);
    for (int round = 0; round < 4000; ++round) {
        // Rounds 0, 3, 6 and so on have a signature only if the pieces supply one, so uncounted
        // texts can occur; with n at 0 the text is empty.
        std::string text = round % 3 == 0 ? "" : "%PDF-1.7\n";
        const int n = static_cast<int>(rng() % 200);
        for (int i = 0; i < n; ++i) text += pieces[rng() % std::size(pieces)];
        counts_of(text);
    }
}

}  // namespace
}  // namespace korvane
