// The byte search: pattern parsing, matches at the edges of the data,
// wildcards, overlaps, the case rule, next/previous, agreement with a plain
// search over many sizes and offsets; the go-to forms; showing a match.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "hexview/byte_search.h"
#include "hexview/goto_offset.h"
#include "tests/hexview/hex_test_editor.h"

namespace {

using namespace korvane;
using Bytes = std::vector<uint8_t>;
using Offsets = std::vector<size_t>;

// Built from the string's own length, so zero bytes inside it are kept.
Bytes bytes_of(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

// Searches the whole of the data and returns true from the callback for each match, so the walk
// goes on to the end and overlapping matches are collected too.
Offsets all_matches(const Bytes& data, const SearchPattern& p) {
    Offsets out;
    for_each_match(data.data(), data.size(), 0, data.size(), p, [&](size_t at) {
        out.push_back(at);
        return true;
    });
    return out;
}

// The reference the real search is measured against: it tries each start in turn and compares byte
// by byte. An empty pattern gives no match here; without the first test it would match at every
// position.
Offsets plain_matches(const Bytes& data, const SearchPattern& p) {
    Offsets out;
    if (p.size() == 0 || p.size() > data.size()) return out;
    for (size_t i = 0; i + p.size() <= data.size(); ++i) {
        bool ok = true;
        for (size_t k = 0; k < p.size() && ok; ++k) {
            uint8_t b = data[i + k];
            // Only the data byte is folded, so a pattern that ignores case must already hold small
            // letters: with 'M' in it, a data 'M' becomes 'm' and the two never meet.
            if (p.ignore_case && b >= 'A' && b <= 'Z') b = static_cast<uint8_t>(b + 32);
            ok = !p.fixed[k] || b == p.bytes[k];
        }
        if (ok) out.push_back(i);
    }
    return out;
}

// A mistyped literal fails the calling test and names the text, but does not stop it.
SearchPattern hex(const char* text) {
    ParsedPattern parsed = parse_hex_pattern(text);
    EXPECT_EQ(parsed.error, PatternError::none) << text;
    return parsed.pattern;
}

// A zero in `fixed` lets any byte stand at that place; the zero in `bytes` is then not compared.
SearchPattern wildcards(size_t n) {
    SearchPattern p;
    p.bytes.assign(n, 0);
    p.fixed.assign(n, 0);
    return p;
}

// Digits pair up with or without separators, but a pair may not be split: "4 D" is refused as an
// odd digit although it holds two. A wildcard is two question marks and is stored as byte 0 with
// `fixed` 0, which sets it apart from a real 00.
TEST(BytePattern, HexInputTable) {
    struct Case {
        const char* text;
        PatternError error;
        Bytes bytes;
        Bytes fixed;
    };
    const Case cases[] = {
        {"4D 5A ?? 00", PatternError::none, {0x4D, 0x5A, 0, 0}, {1, 1, 0, 1}},
        {"4d5a??00", PatternError::none, {0x4D, 0x5A, 0, 0}, {1, 1, 0, 1}},
        {"  ff,00\t", PatternError::none, {0xFF, 0}, {1, 1}},
        {"??", PatternError::none, {0}, {0}},
        {"", PatternError::empty, {}, {}},
        {"   ", PatternError::empty, {}, {}},
        {"4", PatternError::odd_digit, {}, {}},
        {"4D 5", PatternError::odd_digit, {}, {}},
        {"4 D", PatternError::odd_digit, {}, {}},
        {"?", PatternError::odd_digit, {}, {}},
        {"?A", PatternError::bad_char, {}, {}},
        {"4G", PatternError::bad_char, {}, {}},
        {"MZ", PatternError::bad_char, {}, {}},
    };
    for (const Case& c : cases) {
        const ParsedPattern p = parse_hex_pattern(c.text);
        EXPECT_EQ(p.error, c.error) << c.text;
        // A refused text has no pattern to compare, only its error.
        if (c.error == PatternError::none) {
            EXPECT_EQ(p.pattern.bytes, c.bytes) << c.text;
            EXPECT_EQ(p.pattern.fixed, c.fixed) << c.text;
        }
    }
}

TEST(ByteSearch, MatchTable) {
    // 100 bytes so that the vector filter runs, with marks near both ends.
    std::string text(100, '.');
    text.replace(0, 2, "MZ");
    text.replace(40, 6, "AAAAAA");
    // The length is given because the text ends in a zero: read as a C string it would bring three
    // bytes and lose the 00 that the wildcard case needs at 73.
    text.replace(70, 4, "mZ\x90\x00", 4);
    text.replace(97, 3, "MZ!");
    const Bytes data = bytes_of(text);
    struct Case {
        const char* what;
        SearchPattern pattern;
        Offsets found;
    };
    // Offsets follow from the marks above. Six 'A's from 40 hold a run of four at 40, 41 and 42;
    // 99 wildcards fit into 100 bytes at 0 and 1. The B0 case guards the case rule: 0x90 with bit
    // 0x20 set is 0xB0, so folding every byte would wrongly find a match at 71.
    const Case cases[] = {
        {"at the start and near the end", hex("4D 5A"), {0, 97}},
        {"at the very end", hex("5A 21"), {98}},
        {"across the end finds nothing", hex("21 2E"), {}},
        {"longer than the data", text_pattern(std::string(101, '.'), true), {}},
        {"overlapping matches all count", hex("41 41 41 41"), {40, 41, 42}},
        {"a wildcard", hex("5A ?? 00"), {71}},
        {"wildcards at both ends", hex("?? 5A ??"), {0, 70, 97}},
        {"only wildcards: every position", wildcards(99), {0, 1}},
        {"text, match case", text_pattern("MZ", true), {0, 97}},
        {"text, any case", text_pattern("mz", false), {0, 70, 97}},
        {"any case touches letters only", text_pattern("z\x90", false), {71}},
        {"no case folding of non-letters", text_pattern("Z\xB0", false), {}},
    };
    // The plain search is held to the same table, which is what lets the random test below use it
    // as the measure.
    for (const Case& c : cases) {
        EXPECT_EQ(all_matches(data, c.pattern), c.found) << c.what;
        EXPECT_EQ(plain_matches(data, c.pattern), c.found) << c.what;
    }
    // '@' (0x40) and '`' (0x60) differ only in the case bit but are not letters.
    EXPECT_EQ(all_matches(bytes_of(std::string(40, '`') + "@"), text_pattern("@", false)),
              Offsets{40});
}

// The next match may start at `from` itself, the previous one must start before it: from 1500 they
// are 1500 and 0. Only the start counts for the previous one, so from 4997 it is 4996 although
// that match runs on to 4999. A `from` beyond the data is allowed.
TEST(ByteSearch, NextAndPreviousWithTheirLimits) {
    std::string text(5000, '-');
    // 4996 is the last place where four bytes fit into 5000.
    for (size_t at : {0u, 1500u, 4996u}) text.replace(at, 4, "PE\0\0", 4);
    const Bytes data = bytes_of(text);
    const SearchPattern p = hex("50 45 00 00");
    struct Case {
        size_t from;
        int64_t next, prev;
    };
    for (const Case c :
         {Case{0, 0, kNoMatch}, Case{1, 1500, 0}, Case{1500, 1500, 0}, Case{1501, 4996, 1500},
          Case{4996, 4996, 1500}, Case{4997, kNoMatch, 4996}, Case{9999, kNoMatch, 4996}}) {
        EXPECT_EQ(find_next(data.data(), data.size(), c.from, p), c.next) << c.from;
        EXPECT_EQ(find_prev(data.data(), data.size(), c.from, p), c.prev) << c.from;
    }
    // The last argument caps the count: three matches are there, but a cap of 2 gives 2.
    EXPECT_EQ(count_matches(data.data(), data.size(), p, 100), 3u);
    EXPECT_EQ(count_matches(data.data(), data.size(), p, 2), 2u);
    // A set cancel flag ends the search without an answer.
    std::atomic<bool> cancel{true};
    // With no cancel flag the same call gives 1500, as the table shows.
    EXPECT_EQ(find_next(data.data(), data.size(), 1, p, &cancel), kNoMatch);
}

// Every size from 0 to 300 and many patterns: the vector filter's edges
// (block ends, the last 64 bytes, the data's end) against a plain search.
TEST(ByteSearch, AgreesWithAPlainSearchAtEveryEdge) {
    // A fixed seed gives the same data on each run, so a failure can be repeated.
    std::mt19937 rng(18);
    for (size_t n = 0; n <= 300; ++n) {
        Bytes data(n);
        for (auto& b : data) b = "AaBb\x00\x01"[rng() % 6];  // few values: many candidates
        for (int round = 0; round < 6; ++round) {
            SearchPattern p;
            // One to six bytes, so for the smallest sizes the pattern can be longer than the data.
            const size_t m = 1 + rng() % 6;
            for (size_t k = 0; k < m; ++k) {
                // About one place in five is a wildcard, at either end as well, and a pattern may
                // be nothing but wildcards.
                const bool wild = rng() % 5 == 0;
                p.bytes.push_back(wild ? 0 : static_cast<uint8_t>("AaBb\x00\x01"[rng() % 6]));
                p.fixed.push_back(wild ? 0 : 1);
            }
            p.ignore_case = round % 2 == 1;
            // Both searches expect small letters in a pattern that ignores case; this one is built
            // by hand, so it is folded here.
            if (p.ignore_case)
                for (auto& b : p.bytes)
                    if (b >= 'A' && b <= 'Z') b = static_cast<uint8_t>(b + 32);
            ASSERT_EQ(all_matches(data, p), plain_matches(data, p))
                << "size " << n << " round " << round;
        }
    }
}

// Digits are hexadecimal unless '#' makes them decimal, and a sign counts from the caret: "+10" at
// 5 is 5 + 16 = 0x15, "-#3" is 2. A number too big for 64 bits is a bad number, not an offset past
// the end.
TEST(GotoOffset, FormsAndRefusals) {
    struct Case {
        const char* text;
        int64_t caret;
        GotoError error;
        int64_t offset;
    };
    const Case cases[] = {
        {"1A2B", 0, GotoError::none, 0x1A2B},
        {"0x1a2b", 0, GotoError::none, 0x1A2B},
        {"  0X10 ", 0, GotoError::none, 0x10},
        {"#16", 0, GotoError::none, 16},
        {"+10", 5, GotoError::none, 0x15},
        {"-#3", 5, GotoError::none, 2},
        {"+ 0x2", 5, GotoError::none, 7},
        {"FFFF", 0, GotoError::none, 0xFFFF},
        {"10000", 0, GotoError::past_end, 0},
        {"-6", 5, GotoError::before_start, 0},
        {"", 0, GotoError::empty, 0},
        {"   ", 0, GotoError::empty, 0},
        {"xyz", 0, GotoError::bad_number, 0},
        {"#1F", 0, GotoError::bad_number, 0},
        {"0x", 0, GotoError::bad_number, 0},
        {"+", 0, GotoError::bad_number, 0},
        {"#", 0, GotoError::bad_number, 0},
        {"1 2", 0, GotoError::bad_number, 0},
        {"FFFFFFFFFFFFFFFFFFFF", 0, GotoError::bad_number, 0},
    };
    for (const Case& c : cases) {
        // The length is 0x10000, so FFFF is the last offset accepted and 10000 the first one
        // refused. "-6" from 5 would be -1, before the start.
        const GotoTarget t = parse_goto(c.text, c.caret, 0x10000);
        EXPECT_EQ(t.error, c.error) << c.text;
        if (c.error == GotoError::none) {
            EXPECT_EQ(t.offset, c.offset) << c.text;
        }
    }
    // Nothing to go to in an empty buffer.
    EXPECT_EQ(parse_goto("0", 0, 0).error, GotoError::past_end);
}

// Tops are byte offsets of 16-byte rows. Byte 3000 is in row 187 and is shown with six rows above
// it, so the top is 181 * 16. For 3990, row 249, that would be 3888, but the last full page of 250
// rows starts at row 230, which is 3680. Matches already in view do not scroll.
TEST(FindInTheModel, AMatchBecomesTheSelectionInView) {
    hextest::Editor e(4000);  // 20 rows a page
    struct Case {
        int mode;
        int32_t at;
        int mode_after;
        int32_t top_after;
    };
    for (const Case c :
         {Case{kCaretHigh, 16, kCaretHigh, 0}, Case{kCaretLow, 3000, kCaretHigh, (187 - 6) * 16},
          Case{kCaretChar, 3990, kCaretChar, 3680}, Case{kCaretOffset, 40, kCaretOffset, 0}}) {
        // Each case starts from the top with no selection, so nothing carries over from the one
        // before.
        e.Put(0, c.mode);
        e.m.SetTop(0);
        e.m.SelectMatch(c.at, 4);
        EXPECT_EQ(e.m.Caret(), c.at);
        // A match starts on a whole byte, so a caret on the low digit goes to the high one; the
        // other columns keep theirs.
        EXPECT_EQ(e.m.CaretMode(), c.mode_after);
        EXPECT_EQ(e.m.SelAnchor(), c.at);
        EXPECT_EQ(e.m.SelEnd(), c.at + 4);
        EXPECT_EQ(e.m.Top(), c.top_after) << c.at;
        EXPECT_EQ(e.m.NextSearchStart(), c.at + 1);  // the next search starts after it
    }
    // Going to an offset drops the selection, and the next search then starts on the caret's byte
    // itself, not one after it. Byte 100 is in row 6, in view already, so the top stays.
    e.m.GoTo(100);
    EXPECT_EQ(e.m.Caret(), 100);
    EXPECT_EQ(e.m.SelAnchor(), -1);
    EXPECT_EQ(e.m.NextSearchStart(), 100);
    EXPECT_EQ(e.m.Top(), 0);
}

}  // namespace
