// The check reads a file in blocks: both passes fed in windows of random sizes (each window
// beginning where the pass said it still needs bytes) must count what one pass over the whole
// file counts, and a file checked from disk must give the texts of the check over its bytes,
// with the patterns placed across the reader's block border.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "pdfscan/pdf_keywords.h"
#include "pdfscan/pdf_patterns.h"
#include "pdfscan/pdf_scan_result.h"
#include "tests/pdfscan/reference_pass.h"
#include "tests/pdfscan/temp_tree.h"

namespace korvane {
namespace {

using namespace std::string_literals;

// Feeds `scanner` the text in windows: each takes 1 to `max_fresh` new bytes and starts at the
// scanner's next_position(); each window is an exact-size heap copy, so that ASan sees any read
// outside it.
template <class Scanner>
void feed_in_windows(Scanner& scanner, const std::string& text, std::mt19937& rng,
                     std::size_t max_fresh) {
    std::size_t start = 0, end = 0;
    for (;;) {
        end += 1 + rng() % max_fresh;
        if (end > text.size()) end = text.size();
        const bool last = end == text.size();
        std::unique_ptr<unsigned char[]> window(new unsigned char[end - start + 1]);
        std::memcpy(window.get(), text.data() + start, end - start);
        scanner.feed_window(window.get(), start, end - start, last);
        if (last) return;
        const std::size_t need = scanner.next_position();
        ASSERT_GE(need, start);
        start = need < end ? need : end;
    }
}

std::string random_text(std::mt19937& rng, const std::vector<std::string>& pieces,
                        std::size_t target) {
    std::string s = rng() % 4 == 0 ? "" : "%PDF-1.7\n";
    while (s.size() < target) {
        if (rng() % 4 == 0) {
            s += static_cast<char>(rng() & 0xff);
        } else {
            s += pieces[rng() % pieces.size()];
        }
    }
    return s;
}

TEST(PdfWindows, PatternPassInWindowsEqualsWholePass) {
    const std::vector<std::string> tokens = {
        "JavaScript", "ndstream", " obj",     "endobj",    " n\r", " n ", " n",
        "/Info ",     "/Info",    "/Info 12", "/Info 1 2", "e",    "n",   " ",
        "/",          "J",        "Java",     "12",        "\0"s,  "\r",  "x"};
    std::mt19937 rng(4242);
    for (int round = 0; round < 300; ++round) {
        const std::string s = random_text(rng, tokens, rng() % 3000);
        const auto* d = reinterpret_cast<const unsigned char*>(s.data());
        const PdfPatternCounts expected = reference::count_patterns(d, s.size());
        for (std::size_t max_fresh : {1u, 7u, 40u, 300u}) {
            PdfPatternScanner windows(round % 2 == 0);
            feed_in_windows(windows, s, rng, max_fresh);
            ASSERT_TRUE(reference::same_counts(windows.counts(), expected))
                << round << " windows of up to " << max_fresh;
        }
    }
}

// Long name runs and escapes cut at every place, and a signature line that the first windows
// do not yet hold.
TEST(PdfWindows, KeywordPassInWindowsEqualsWholePass) {
    const std::vector<std::string> pieces = {"%PDF",
                                             "\n",
                                             "\r",
                                             " ",
                                             "/",
                                             "#",
                                             "#4",
                                             "#4a",
                                             "#53",
                                             "obj",
                                             "endobj",
                                             "stream",
                                             "endstream",
                                             "xref",
                                             "trailer",
                                             "startxref",
                                             "JS",
                                             "Java",
                                             "Script",
                                             "Page",
                                             "AA",
                                             "XFA",
                                             "o",
                                             "e",
                                             "s",
                                             "t",
                                             "x",
                                             "r",
                                             "b",
                                             "0",
                                             "\x80",
                                             "/JavaScript",
                                             "/J#61vaScript",
                                             "/EmbeddedFile",
                                             "/EmbeddedFileX",
                                             "<<",
                                             ">>"};
    std::mt19937 rng(777);
    for (int round = 0; round < 300; ++round) {
        const std::string s = random_text(rng, pieces, rng() % 4000);
        const PdfKeywordCounts expected =
            count_pdf_keywords(reinterpret_cast<const unsigned char*>(s.data()), s.size());
        for (std::size_t max_fresh : {1u, 5u, 64u, 1500u}) {
            PdfKeywordScanner windows;
            feed_in_windows(windows, s, rng, max_fresh);
            ASSERT_EQ(windows.counts(), expected) << round << " windows of up to " << max_fresh;
        }
    }
}

// A file larger than the reader's block, with every pattern of the check and a hex-coded name
// moved across the block border one byte at a time: the check from disk agrees with the check
// over the bytes in memory.
TEST(PdfWindows, CheckFromDiskAgreesAcrossTheBlockBorder) {
    testing::TempTree tree;
    constexpr std::size_t kBlock = 256 * 1024;  // the check's block
    const std::string marks = "JavaScript ndstream 1 0 obj endobj 0 n\r/Info 12/J#61vaScript ";
    for (std::size_t shift = 0; shift <= marks.size() + 1; ++shift) {
        SCOPED_TRACE(shift);
        std::string bytes = "%PDF-1.5\n" + std::string(kBlock - 9 - shift, 'x') + marks +
                            std::string(kBlock, '.') + marks;
        PdfScanResult from_disk(tree.write("border.pdf", bytes));
        from_disk.count_keywords = true;
        PdfScanResult in_memory("border.pdf");
        in_memory.count_keywords = true;
        EXPECT_EQ(from_disk.Check(),
                  check_pdf_bytes(in_memory, reinterpret_cast<const unsigned char*>(bytes.data()),
                                  bytes.size()));
        EXPECT_STREQ(from_disk.object_text, in_memory.object_text);
        EXPECT_STREQ(from_disk.stream_text, in_memory.stream_text);
        EXPECT_STREQ(from_disk.xref_text, in_memory.xref_text);
        EXPECT_STREQ(from_disk.javascript_text, in_memory.javascript_text);
        EXPECT_STREQ(from_disk.verdict_text, in_memory.verdict_text);
        EXPECT_EQ(from_disk.keywords, in_memory.keywords);
        EXPECT_EQ(from_disk.file_size, static_cast<std::int32_t>(bytes.size()));
    }
}

}  // namespace
}  // namespace korvane
