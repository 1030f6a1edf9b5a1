// The 32-bit listing's texts, pinned: every entry of golden_listing.txt
// (bytes and every field the listing shows, generated from the opcode
// families the instruction table replaced) is decoded again and compared
// field by field. The fixture covers every row form of the one-byte and
// two-byte maps, the x87 register forms, prefix runs with repeated and
// misplaced prefixes, and instructions cut off at every length.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/disasm/decode_case.h"

namespace korvane {
namespace {

std::vector<std::string> split_tabs(const std::string& line) {
    std::vector<std::string> out;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, '\t')) out.push_back(field);
    if (!line.empty() && line.back() == '\t') out.emplace_back();
    return out;
}

TEST(GoldenListing, EveryEntryKeepsItsFields) {
    const auto path =
        std::filesystem::path(KORVANE_SOURCE_DIR) / "tests" / "disasm" / "golden_listing.txt";
    std::ifstream in(path);
    ASSERT_TRUE(in) << path;
    std::string line;
    int entries = 0, failures = 0, line_number = 0;
    while (std::getline(in, line)) {
        ++line_number;
        if (line.empty() || line[0] == '#') continue;
        const auto f = split_tabs(line);
        ASSERT_EQ(f.size(), 7u) << "line " << line_number;
        const decode_test::Decoded expected{f[1],
                                            f[2],
                                            f[3],
                                            static_cast<unsigned>(std::stoul(f[4])),
                                            static_cast<unsigned>(std::stoul(f[5])),
                                            static_cast<uint32_t>(std::stoul(f[6]))};
        const auto got = decode_test::decode_hex(f[0].c_str());
        ++entries;
        if (got != expected && ++failures <= 20)
            ADD_FAILURE() << "line " << line_number << ", bytes " << f[0] << "\n  expected "
                          << expected << "\n  got      " << got;
    }
    EXPECT_EQ(failures, 0) << "of " << entries << " entries";
    EXPECT_GT(entries, 5000);
}

}  // namespace
}  // namespace korvane
