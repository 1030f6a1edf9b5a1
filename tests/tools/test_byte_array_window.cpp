// The declaration written window by window (as the command line writes a file it reads in
// blocks) is the declaration of the whole input, wherever the windows end.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "tools/byte_array.h"

namespace korvane {
namespace {

TEST(ByteArrayWindow, WindowsJoinIntoTheWholeDeclaration) {
    std::mt19937 rng(3);
    for (std::size_t size : {0u, 1u, 15u, 16u, 17u, 1000u}) {
        std::vector<std::uint8_t> bytes(size);
        for (auto& b : bytes) b = static_cast<std::uint8_t>(rng());
        for (std::string_view ending : {"\r\n", "\n"}) {
            std::string joined = byte_array_head(size, ending);
            for (std::size_t at = 0; at < size;) {
                const std::size_t n = std::min<std::size_t>(size - at, 1 + rng() % 40);
                append_byte_array_window(joined, std::span(bytes).subspan(at, n), at, size, ending);
                at += n;
            }
            joined += byte_array_tail(ending);
            EXPECT_EQ(joined, format_byte_array(bytes, ending)) << size;
        }
    }
}

}  // namespace
}  // namespace korvane
