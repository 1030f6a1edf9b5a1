// The search over blocks: the same matches as the search over the whole buffer, from a file
// and from a pipe, with the patterns placed across every block border.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "hexview/stream_search.h"
#include "tests/platform/block_source.h"

namespace korvane {
namespace {

// Collects the offsets that the search over one buffer finds, as the expected answer for the
// search over blocks. The first test runs both on the same random bytes and compares the lists,
// and the second ends a search early. In both searches the callback returns true to go on and
// false to stop.
std::vector<std::uint64_t> whole_matches(const std::string& bytes, const SearchPattern& pattern) {
    std::vector<std::uint64_t> found;
    const auto* d = reinterpret_cast<const uint8_t*>(bytes.data());
    for_each_match(d, bytes.size(), 0, bytes.size(), pattern, [&](size_t at) {
        found.push_back(at);
        return true;
    });
    return found;
}

TEST(StreamSearch, MatchesAcrossBlockBordersEqualTheWholeSearch) {
    // The fixed seed gives the same bytes on each run, so a failing round can be repeated.
    std::mt19937 rng(5);
    const std::vector<SearchPattern> patterns = {
        parse_hex_pattern("4D 5A ?? 00").pattern, parse_hex_pattern("AA").pattern,
        parse_hex_pattern("AA AA").pattern, text_pattern("This program", false),
        parse_hex_pattern("?? ?? ??").pattern};
    for (int round = 0; round < 40; ++round) {
        std::string bytes(2000 + rng() % 3000, '\0');
        // Drawn from bytes that the patterns use, so that partial matches are common.
        for (char& c : bytes) c = "\xAA\x4D\x5A\x00tThis program"[rng() % 16];
        // Whole matches placed on the borders of 64-byte blocks.
        for (std::size_t at = 60; at + 16 < bytes.size(); at += 64 + rng() % 3)
            bytes.replace(at, 12,
                          round % 2 ? "this PROGRAM" : "MZ\x90\x00MZ\x01\x00\xAA\xAA\xAA\xAA");
        for (const SearchPattern& pattern : patterns) {
            const std::vector<std::uint64_t> expected = whole_matches(bytes, pattern);
            for (bool pipe : {false, true}) {
                // A new source for each search, because a pipe can be read only once. The reader
                // options depend on the pattern as well as on the block size.
                testing::BlockSource source(bytes, pipe, search_reader_options(pattern, 64));
                ASSERT_TRUE(source.ok());
                std::vector<std::uint64_t> found;
                EXPECT_TRUE(for_each_match_in_stream(source.reader, pattern, [&](std::uint64_t at) {
                    found.push_back(at);
                    return true;
                }));
                ASSERT_EQ(found, expected) << round << (pipe ? " pipe" : " file");
            }
        }
    }
}

TEST(StreamSearch, StopsWhenAsked) {
    const std::string bytes(100000, '\xAA');
    testing::BlockSource source(bytes, true,
                                search_reader_options(text_pattern("\xAA", true), 256));
    ASSERT_TRUE(source.ok());
    std::uint64_t seen = 0;
    // Every byte matches, so without the stop seen would reach 100000. The tenth call returns
    // false inside the first block of 256 bytes, and the search still returns true: stopping on
    // request is not a failure.
    EXPECT_TRUE(for_each_match_in_stream(source.reader, text_pattern("\xAA", true),
                                         [&](std::uint64_t) { return ++seen < 10; }));
    EXPECT_EQ(seen, 10u);
}

}  // namespace
}  // namespace korvane
