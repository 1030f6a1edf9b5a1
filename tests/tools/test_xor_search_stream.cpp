// The key search over blocks finds what the search over the whole input finds, with the same
// keys (a unit's phase and a stepping key's start count from the input's first byte), texts
// lying across every block border, from a file and from a pipe.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/platform/block_source.h"
#include "tools/xor_decode.h"
#include "tools/xor_search_stream.h"

namespace korvane {
namespace {

// Plants a known text all through random bytes, encodes them with one of five key schedules and
// takes the hits of xor_search over the whole buffer as the expected list. The same bytes then go
// through xor_search_stream, once from a file and once from a pipe, and must give the same hits in
// the same order. Hits are compared as the strings made here, so offset, method, width and operand
// all have to agree and a failure prints readably.
std::string hit_text(const XorSearchHit& h) {
    return std::to_string(h.offset) + " " + std::to_string(static_cast<int>(h.schedule.method)) +
           "/" + std::to_string(static_cast<unsigned>(h.schedule.width)) + "/" +
           std::to_string(h.schedule.operand);
}

TEST(XorSearchStream, HitsAcrossBlockBordersEqualTheWholeSearch) {
    std::mt19937 rng(31);
    const std::string text = "This program";
    const std::span<const std::uint8_t> t(reinterpret_cast<const std::uint8_t*>(text.data()),
                                          text.size());
    for (int round = 0; round < 12; ++round) {
        std::vector<std::uint8_t> plain(3000 + rng() % 2000);
        for (auto& b : plain) b = static_cast<std::uint8_t>(rng());
        // 97 shares no factor with 32 or 64, so the copies drift against blocks of such sizes: the
        // starts 50, 147 and 244 are 50, 19 and 52 modulo 64.
        for (std::size_t at = 50 + round; at + text.size() < plain.size(); at += 97)
            std::copy(text.begin(), text.end(), plain.begin() + static_cast<std::ptrdiff_t>(at));
        const DecodeSchedule schedules[] = {
            {DecodeMethod::plain_xor, OperandWidth::byte, 0x5A},
            {DecodeMethod::plain_xor, OperandWidth::word, 0x1234},
            {DecodeMethod::plain_xor, OperandWidth::double_word, 0x11223344},
            {DecodeMethod::incrementing, OperandWidth::byte, 0xFE},
            {DecodeMethod::decrementing, OperandWidth::byte, 0x03}};
        // Twelve rounds over five schedules use each at least twice.
        const DecodeSchedule& s = schedules[round % 5];
        std::vector<std::uint8_t> encoded(plain.size());
        apply_schedule(s, plain.data(), encoded.data(), plain.size());
        std::vector<std::string> expected;
        xor_search(encoded, t, {}, [&](const XorSearchHit& h) {
            expected.push_back(hit_text(h));
            return true;
        });
        // Two empty lists would also compare equal further down.
        ASSERT_FALSE(expected.empty());
        const std::string bytes(encoded.begin(), encoded.end());
        for (bool pipe : {false, true}) {
            testing::BlockSource source(bytes, pipe,
                                        xor_search_reader_options(text.size(), 32, 64));
            ASSERT_TRUE(source.ok());
            std::vector<std::string> found;
            const XorStreamSearch r = xor_search_stream(
                source.reader, t, {}, 32,
                [&](const XorSearchHit& h, std::span<const std::uint8_t> from_hit) {
                    found.push_back(hit_text(h));
                    // The bytes after the hit are the input's.
                    const std::size_t n = std::min<std::size_t>(32, encoded.size() - h.offset);
                    EXPECT_GE(from_hit.size(), n);
                    EXPECT_TRUE(
                        std::equal(from_hit.begin(), from_hit.begin() + n,
                                   encoded.begin() + static_cast<std::ptrdiff_t>(h.offset)));
                    return true;
                });
            EXPECT_TRUE(r.read_ok);
            ASSERT_EQ(found, expected) << round << (pipe ? " pipe" : " file");
        }
    }
}

}  // namespace
}  // namespace korvane
