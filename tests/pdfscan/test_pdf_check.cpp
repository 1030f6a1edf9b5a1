/*
 * Checks the PDF pattern check from end to end and in its parts. One table of small files drives
 * both the full check, written to disk and compared text by text, and the raw counting pass,
 * compared with a plain reference implementation. Random mixtures and a file over 2 MiB extend
 * that comparison to chunked feeding and real reads. The other tests cover missing, irregular and
 * abandoned files, the optional keyword table, and the two number parsers.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <random>
#include <string>
#include <vector>

#include "pdfscan/pdf_patterns.h"
#include "pdfscan/pdf_scan_result.h"
#include "reference_pass.h"
#include "temp_tree.h"

using namespace std::string_literals;

namespace korvane {
namespace {

// One row: the file's bytes and what the check must leave behind. A row whose signature is wrong
// expects every text but the verdict to be empty.
struct CheckCase {
    const char* what;
    // A std::string, not a C string, so that a row can hold a NUL. Such rows need the s suffix,
    // without which the literal would be cut at its first NUL.
    std::string bytes;
    // The return value of Check(), which tells whether the signature was accepted. A suspicious
    // file still returns true.
    bool ok;
    // The text after '%'. A number above 1.8 gives 版本未知 instead, while text that is no decimal
    // number, such as "inf", is shown as it stands.
    const char* version;
    // Counts endobj, not obj: the row with three obj and two endobj expects "2".
    const char* object;
    const char* stream;
    // Compared with xref_text. It is the number of in-use cross-reference entries or, when there
    // are none, the digits gathered after "/Info": "/Info 12 0 R" gives "12", but one entry added
    // behind it gives "1".
    const char* size;
    // Offset of the last "JavaScript" in hexadecimal, padded to two digits. After "%PDF-1.4 " the
    // word starts at byte 9, hence "0x09"; "0x00" means none was found.
    const char* javascript;
    // The rows expecting 可疑文件 contain JavaScript, an obj left without its endobj, or an endobj
    // with no in-use cross-reference entry.
    const char* verdict;
};

// Puts the next appended pattern at a known offset: padding to 300 makes the following
// "JavaScript" start at byte 300, which is 0x12c. A string longer than the length would be cut, so
// the length must not be below the current size.
std::string pad_to(std::string s, std::size_t length) {
    s.resize(length, '.');
    return s;
}

// Built on first use and then shared, so both table tests run over the same rows and a new row is
// covered by both.
const std::vector<CheckCase>& check_cases() {
    static const std::vector<CheckCase> cases = {
        // Signature and version
        {"bare header", "%PDF-1.4", true, "PDF-1.4", "0", "0", "0", "0x00", "正常"},
        {"1.8 is still known", "%PDF-1.8\n", true, "PDF-1.8", "0", "0", "0", "0x00", "正常"},
        {"1.9 is not", "%PDF-1.9\n", true, "版本未知", "0", "0", "0", "0x00", "正常"},
        {"2.0 is not", "%PDF-2.0\n", true, "版本未知", "0", "0", "0", "0x00", "正常"},
        {"exponent form counts", "%PDF-1e5", true, "版本未知", "0", "0", "0", "0x00", "正常"},
        {"leading white space", "%PDF-\t2.", true, "版本未知", "0", "0", "0", "0x00", "正常"},
        {"no inf", "%PDF-inf", true, "PDF-inf", "0", "0", "0", "0x00", "正常"},
        {"no nan", "%PDF-nan", true, "PDF-nan", "0", "0", "0", "0x00", "正常"},
        {"no hexadecimal", "%PDF-0x9", true, "PDF-0x9", "0", "0", "0", "0x00", "正常"},
        {"signature only", "%PDF", true, "PDF", "0", "0", "0", "0x00", "正常"},
        {"version ends at NUL", "%PDF-1\0.9"s, true, "PDF-1", "0", "0", "0", "0x00", "正常"},
        {"version bytes as they are",
         "%PDF\x01\xff"
         "2"s,
         true,
         "PDF\x01\xff"
         "2",
         "0", "0", "0", "0x00", "正常"},
        {"lower-case signature", "%pdf-1.4", false, "", "", "", "", "", "PDF文件标识错"},
        {"blank line first", "\n%PDF-1.4", false, "", "", "", "", "", "PDF文件标识错"},
        {"too short", "%PD", false, "", "", "", "", "", "PDF文件标识错"},
        {"empty file", "", false, "", "", "", "", "", "PDF文件标识错"},
        // JavaScript
        {"one JavaScript", "%PDF-1.4 JavaScript", true, "PDF-1.4", "0", "0", "0", "0x09",
         "可疑文件"},
        {"lower case is not counted", "%PDF-1.4 javascript", true, "PDF-1.4", "0", "0", "0", "0x00",
         "正常"},
        {"last of two", pad_to(pad_to("%PDF-1.4", 16) + "JavaScript", 300) + "JavaScript", true,
         "PDF-1.4", "0", "0", "0", "0x12c", "可疑文件"},
        {"cut at the end", "%PDF-1.4 JavaScrip", true, "PDF-1.4", "0", "0", "0", "0x00", "正常"},
        // Objects, streams, cross-reference entries
        {"unclosed object", "%PDF-1.4 1 0 obj endobj 2 0 obj endobj 3 0 obj xref 0000 00000 n\r",
         true, "PDF-1.4", "2", "0", "1", "0x00", "可疑文件"},
        {"closed, with xref", "%PDF-1.4 1 0 obj endstream endobj 0000 00000 n \n", true, "PDF-1.4",
         "1", "1", "1", "0x00", "正常"},
        {"closed, no in-use entry", "%PDF-1.4 1 0 obj endobj 0000 00000 n\n", true, "PDF-1.4", "1",
         "0", "0", "0x00", "可疑文件"},
        {"patterns at the very end", "%PDF-1.4 n obj endstream endobj", true, "PDF-1.4", "1", "1",
         "1", "0x00", "正常"},
        {"patterns one byte short", "%PDF-1.4 ob endstrea endob n", true, "PDF-1.4", "0", "0", "0",
         "0x00", "正常"},
        // "/Info"
        {"two digits", "%PDF-1.4 /Info 12 0 R", true, "PDF-1.4", "0", "0", "12", "0x00", "正常"},
        {"at most two", "%PDF-1.4 /Info 123 0 R", true, "PDF-1.4", "0", "0", "12", "0x00", "正常"},
        {"limit over the file", "%PDF-1.4 /Info 7 0 R /Info 9 0 R /Info 5 0 R", true, "PDF-1.4",
         "0", "0", "79", "0x00", "正常"},
        {"xref count wins", "%PDF-1.4 /Info 12 0 R 0000 00000 n\r", true, "PDF-1.4", "0", "0", "1",
         "0x00", "正常"},
        {"only a space stops", "%PDF-1.4 /Info 4\t5", true, "PDF-1.4", "0", "0", "4", "0x00",
         "正常"},
        {"sign kept", "%PDF-1.4 /Info -5 0 R", true, "PDF-1.4", "0", "0", "-5", "0x00", "正常"},
        {"not a number", "%PDF-1.4 /Info R", true, "PDF-1.4", "0", "0", "0", "0x00", "正常"},
        {"five bytes at most", "%PDF-1.4 /Info xxxx7", true, "PDF-1.4", "0", "0", "0", "0x00",
         "正常"},
        {"NUL adds nothing",
         "%PDF-1.4 /Info \0"
         "3 0 R"s,
         true, "PDF-1.4", "0", "0", "3", "0x00", "正常"},
        {"digits at the end", "%PDF-1.4 /Info 4", true, "PDF-1.4", "0", "0", "4", "0x00", "正常"},
        {"skip hides p+6", "%PDF-1.4 /Info endobj", true, "PDF-1.4", "0", "0", "0", "0x00", "正常"},
        {"p+7 is tested", "%PDF-1.4 /Info  endobj", true, "PDF-1.4", "1", "0", "0", "0x00",
         "可疑文件"},
        {"JavaScript in the skip", "%PDF-1.4 /Info JavaScript", true, "PDF-1.4", "0", "0", "0",
         "0x0f", "可疑文件"},
    };
    return cases;
}

TEST(PdfCheck, FixtureTable) {
    testing::TempTree tree;
    for (const CheckCase& c : check_cases()) {
        SCOPED_TRACE(c.what);
        PdfScanResult record(tree.write("case.pdf", c.bytes));
        EXPECT_EQ(record.Check(), c.ok);
        EXPECT_STREQ(record.version_text, c.version);
        EXPECT_STREQ(record.object_text, c.object);
        EXPECT_STREQ(record.stream_text, c.stream);
        EXPECT_STREQ(record.xref_text, c.size);
        EXPECT_STREQ(record.javascript_text, c.javascript);
        EXPECT_STREQ(record.verdict_text, c.verdict);
        // The size is pinned down only for files that pass; a failing row makes no statement about
        // it.
        if (c.ok) {
            EXPECT_EQ(record.file_size, static_cast<std::int32_t>(c.bytes.size()));
        }
    }
}

// Rows that fail the signature check are counted too, so the counting pass must cope with inputs
// shorter than any pattern, down to zero bytes.
TEST(PdfCheck, FixturesAgreeWithReferencePass) {
    for (const CheckCase& c : check_cases()) {
        SCOPED_TRACE(c.what);
        const auto* d = reinterpret_cast<const unsigned char*>(c.bytes.data());
        EXPECT_TRUE(reference::same_counts(count_pdf_patterns(d, c.bytes.size()),
                                           reference::count_patterns(d, c.bytes.size())));
    }
}

// Random mixtures of the patterns and their near misses, large enough for the block path,
// fed whole and in random pieces as the loader delivers them.
TEST(PdfCheck, FastPassEqualsReferenceOnMixtures) {
    // Neighbouring tokens can join into a full pattern: "e" before "ndstream" gives "endstream",
    // and " n" before "\r" gives an entry's ending. The NUL token needs the s suffix, or it would
    // be an empty string.
    const std::vector<std::string> tokens = {
        "JavaScript", "ndstream", " obj",     "endobj",    " n\r", " n ", " n",
        "/Info ",     "/Info",    "/Info 12", "/Info 1 2", "e",    "n",   " ",
        "/",          "J",        "Java",     "12",        "\0"s,  "\r",  "x"};
    // The fixed seed makes a reported round reproducible, as the standard defines this generator's
    // output. Adding a token or a draw changes the data of the rounds that follow.
    std::mt19937 rng(12345);
    for (int round = 0; round < 400; ++round) {
        std::string s;
        // The last token may overshoot the target, so a string has at most 3998 + 10 = 4008 bytes.
        // A target of 0 gives the empty input.
        const std::size_t target = rng() % 4000;
        while (s.size() < target) {
            // About a third of the steps add one arbitrary byte, including NUL and values above
            // 0x7f, which breaks up patterns and their alignment.
            if (rng() % 3 == 0) {
                s += static_cast<char>(rng() & 0xff);
            } else {
                s += tokens[rng() % tokens.size()];
            }
        }
        const auto* d = reinterpret_cast<const unsigned char*>(s.data());
        const PdfPatternCounts expected = reference::count_patterns(d, s.size());
        ASSERT_TRUE(reference::same_counts(count_pdf_patterns(d, s.size()), expected)) << round;
        PdfPatternScanner pieces;
        // The third argument of feed is the total available so far, not the length of a piece.
        // With 250 bytes, steps of 150 and 121 give 150 and then 271, cut to 250.
        for (std::size_t available = 0; available < s.size();) {
            available += 1 + rng() % 200;
            if (available > s.size()) available = s.size();
            pieces.feed(d, s.size(), available);
        }
        // For a non-empty string the loop has already offered everything, so this call shows that
        // repeating the final feed counts nothing twice. For an empty string it is the only feed.
        pieces.feed(d, s.size(), s.size());
        ASSERT_TRUE(reference::same_counts(pieces.counts(), expected)) << round;
        // The scanner's other mode, fed in one call, must reach the same counts.
        PdfPatternScanner bytewise(false);
        bytewise.feed(d, s.size(), s.size());
        ASSERT_TRUE(reference::same_counts(bytewise.counts(), expected)) << round;
    }
}

// Check() records the reason in failure and stays silent, whereas the loader called directly, in
// the next test, does report the missing file.
TEST(PdfCheck, MissingFileWritesNothingAndShowsNoMessage) {
    testing::TempTree tree;
    int reports = 0;
    PdfScanResult record(tree.path("gone.pdf"),
                         [&](const std::string&, const char*, const char*) { ++reports; });
    EXPECT_FALSE(record.Check());
    EXPECT_EQ(record.failure, PdfCheckFailure::missing);
    EXPECT_EQ(reports, 0);
    for (const char* text : {record.version_text, record.object_text, record.stream_text,
                             record.xref_text, record.javascript_text, record.verdict_text}) {
        EXPECT_STREQ(text, "");
    }
}

TEST(PdfCheck, LoaderReportsMissingFile) {
    testing::TempTree tree;
    std::vector<std::string> seen;
    std::int32_t size = 7;
    FileBuffer data;
    EXPECT_FALSE(
        load_whole_file(tree.path("gone.pdf"), size, data,
                        [&](const std::string& path, const char* text, const char* caption) {
                            // Copies all three arguments into strings, so the comparison after the
                            // call does not depend on how long the passed pointers live.
                            seen = {path, text, caption};
                        }));
    EXPECT_EQ(seen, (std::vector<std::string>{tree.path("gone.pdf"), "文件不存在！", "系统错误"}));
    EXPECT_FALSE(data);
}

// Entries that exist but are no regular file are unreadable, and a FIFO must not block.
TEST(PdfCheck, NonRegularFilesAreUnreadable) {
    testing::TempTree tree;
    const std::string fifo = tree.path("pipe.pdf");
    // No process opens the writing end, so a plain blocking open for reading would hang here
    // rather than fail. Without the FIFO the loop would test a missing file, hence the assertion.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {fifo, tree.folder("folder.pdf")}) {
        SCOPED_TRACE(path);
        PdfScanResult record(path);
        EXPECT_FALSE(record.Check());
        EXPECT_EQ(record.failure, PdfCheckFailure::unreadable);
        EXPECT_STREQ(record.verdict_text, "");
    }
}

// The keyword table comes from the bytes the check loaded, whatever its verdict, and asking for
// it changes none of the check's texts. A file that could not be read has no table.
TEST(PdfCheck, KeywordCountsOnTheLoadedBytes) {
    testing::TempTree tree;
    const struct {
        const char* what;
        std::string bytes;
        // Whether a table is expected, which is separate from the check's result: the row starting
        // with "junk" fails the check but is counted.
        bool counted;
    } cases[] = {
        {"passes the check", "%PDF-1.4\n1 0 obj /JS /J#53 endobj xref trailer", true},
        {"signature after the start: check fails, still counted", "junk%PDF-1.4\n/OpenAction obj",
         true},
        {"no signature at all", "plain text obj endobj", false},
        {"empty file", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = tree.write("k.pdf", c.bytes);
        PdfScanResult plain(path);
        PdfScanResult counted(path);
        // Must be set before Check(), which fills the table while it has the bytes.
        counted.count_keywords = true;
        EXPECT_EQ(plain.Check(), counted.Check());
        EXPECT_EQ(plain.failure, counted.failure);
        // The braced list deduces a single element type, so this compiles only while all six text
        // members are declared with the same type.
        for (auto field : {&PdfScanResult::version_text, &PdfScanResult::object_text,
                           &PdfScanResult::stream_text, &PdfScanResult::xref_text,
                           &PdfScanResult::javascript_text, &PdfScanResult::verdict_text}) {
            EXPECT_STREQ(plain.*field, counted.*field);
        }
        EXPECT_FALSE(plain.keywords.counted);
        EXPECT_EQ(counted.keywords.counted, c.counted);
        EXPECT_EQ(counted.keywords,
                  count_pdf_keywords(reinterpret_cast<const unsigned char*>(c.bytes.data()),
                                     c.bytes.size()));
    }
    PdfScanResult gone(tree.path("gone.pdf"));
    gone.count_keywords = true;
    EXPECT_FALSE(gone.Check());
    EXPECT_FALSE(gone.keywords.counted);
}

TEST(PdfCheck, StopFlagAbandonsTheRead) {
    testing::TempTree tree;
    const std::string path = tree.write("big.pdf", "%PDF-1.4" + std::string(3 << 20, ' '));
    // Set before the check starts, and the signature is valid, so the flag alone can cause the
    // failure. The record receives only its address, so the flag must outlive the check.
    std::atomic<bool> stop{true};
    PdfScanResult record(path, {}, &stop);
    EXPECT_FALSE(record.Check());
    EXPECT_EQ(record.failure, PdfCheckFailure::stopped);
}

TEST(PdfCheck, LargeFileAcrossReadPieces) {
    // Patterns that straddle the loader's pieces, and one at the very end; over 2 MiB, so the
    // block is a mapping rather than heap memory in normal builds.
    std::string s = "%PDF-1.7\n";
    // Each repeat is 48 bytes, so the text comes to 9 + 2,400,000 + 10 bytes, above the 2,097,152
    // of 2 MiB. Fewer repeats could lose the mapped case.
    for (int i = 0; i < 50000; ++i) s += " 1 0 obj endstream endobj /Info 3 0000 00000 n\r ";
    s += "JavaScript";
    testing::TempTree tree;
    PdfScanResult record(tree.write("big.pdf", s));
    ASSERT_TRUE(record.Check());
    const auto* d = reinterpret_cast<const unsigned char*>(s.data());
    const PdfPatternCounts c = reference::count_patterns(d, s.size());
    EXPECT_EQ(std::string(record.object_text), std::to_string(c.endobj_count));
    EXPECT_EQ(std::string(record.stream_text), std::to_string(c.stream_count));
    EXPECT_EQ(std::string(record.xref_text), std::to_string(c.xref_count));
    char js[20];
    // "JavaScript" is the last 10 bytes, so its offset is the size less 10: 2,400,009, or
    // 0x249f09.
    std::snprintf(js, sizeof js, "0x%02x", static_cast<unsigned>(s.size() - 10));
    EXPECT_STREQ(record.javascript_text, js);
    EXPECT_STREQ(record.verdict_text, "可疑文件");
}

// Parsing stops at the first character that does not fit: "0x9" yields its leading 0, "1.8."
// yields 1.8, and an exponent without digits is ignored. The values are compared exactly, so a
// result that is merely close fails.
TEST(DecimalAtof, FollowsTheDecimalRule) {
    const struct {
        const char* text;
        double value;
    } cases[] = {{"1.4", 1.4},  {"1.8", 1.8}, {"1.9", 1.9}, {" 2", 2.0},  {"\t-1", -1.0},
                 {"+.5", 0.5},  {"1e5", 1e5}, {"1e", 1.0},  {"1e-", 1.0}, {".", 0.0},
                 {"-", 0.0},    {"", 0.0},    {"inf", 0.0}, {"nan", 0.0}, {"0x9", 0.0},
                 {"1.8.", 1.8}, {"007", 7.0}, {"2E-1", 0.2}};
    for (const auto& c : cases) EXPECT_EQ(decimal_atof(c.text), c.value) << c.text;
}

// Leading white space and one sign are accepted, parsing ends at the first non-digit, and text
// without digits gives 0.
TEST(DecimalAtoi, FollowsTheCRule) {
    const struct {
        const char* text;
        int value;
    } cases[] = {{"12", 12}, {"-5", -5}, {"+7", 7}, {" 3", 3}, {"\n9", 9},
                 {"4\t", 4}, {"ab", 0},  {"-", 0},  {"", 0}};
    for (const auto& c : cases) EXPECT_EQ(decimal_atoi(c.text), c.value) << c.text;
}

}  // namespace
}  // namespace korvane
