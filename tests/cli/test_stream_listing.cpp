// The listing over blocks gives the entries of the listing over the whole input: instructions
// across every block border, prefix runs, and one cut off by the input's end; from a file and
// from a pipe; a range of either.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "cli/stream_listing.h"
#include "disasm/listing.h"
#include "tests/platform/block_source.h"

namespace korvane {
namespace {

std::string entry(const DecodedInstruction& insn) {
    return std::to_string(insn.address) + " " + insn.opcode_hex + " " + insn.text + insn.remark;
}

TEST(StreamListing, EntriesEqualTheWholeListing) {
    std::mt19937 rng(8);
    const std::vector<std::string> pieces = {"\x55",
                                             "\x8B\xEC",
                                             "\x66\x40",
                                             "\xF3\xA5",
                                             "\xC3",
                                             "\x9A\x11\x22\x33\x44\x55\x66",
                                             "\x0F\x10\x04\x24",
                                             "\x66\x66\x66",
                                             "\xF0\x66\x2E\x3E",
                                             "\x8B\x84\x24\x00\x10\x00\x00",
                                             "\xE8\x10\x00\x00\x00",
                                             "\x0F"};
    for (int round = 0; round < 30; ++round) {
        std::string bytes;
        while (bytes.size() < 3000 + rng() % 2000) bytes += pieces[rng() % pieces.size()];
        bytes += "\x0F";  // cut off by the end
        for (std::uint64_t start : {std::uint64_t{0}, std::uint64_t{37}}) {
            const std::uint64_t count = round % 3 == 0 ? bytes.size() - start - 101 : UINT64_MAX;
            const auto whole_count =
                static_cast<std::uint32_t>(count == UINT64_MAX ? bytes.size() - start : count);
            std::vector<std::string> expected;
            for_each_instruction(
                reinterpret_cast<const uint8_t*>(bytes.data()),
                static_cast<std::uint32_t>(bytes.size()), static_cast<std::uint32_t>(start),
                whole_count, true,
                [&](const DecodedInstruction& insn) { expected.push_back(entry(insn)); });
            for (bool pipe : {false, true}) {
                BlockReaderOptions options = listing_reader_options(start, count);
                options.block_size = 100;
                testing::BlockSource source(bytes, pipe, options);
                ASSERT_TRUE(source.ok());
                std::vector<std::string> found;
                const StreamListing r = list_stream(source.reader, true, UINT32_MAX,
                                                    [&](const DecodedInstruction& insn) {
                                                        found.push_back(entry(insn));
                                                        return true;
                                                    });
                EXPECT_TRUE(r.read_ok);
                EXPECT_EQ(r.end, start + whole_count);
                ASSERT_EQ(found, expected)
                    << round << " from " << start << (pipe ? " pipe" : " file");
            }
        }
    }
}

// A stream without end (a pipe that keeps being written) is listed as it arrives, and a
// consumer that has enough stops it.
TEST(StreamListing, EndlessPipeStopsWhenAsked) {
    const std::string bytes(1 << 20, '\x90');
    testing::BlockSource source(bytes, true, listing_reader_options(0, UINT64_MAX));
    ASSERT_TRUE(source.ok());
    int seen = 0;
    const StreamListing r = list_stream(source.reader, true, UINT32_MAX,
                                        [&](const DecodedInstruction&) { return ++seen < 5; });
    EXPECT_TRUE(r.stopped);
    EXPECT_EQ(r.end, 5u);
}

}  // namespace
}  // namespace korvane
