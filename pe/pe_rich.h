// The Rich header: the linker's record of the tools that built the image, XOR-masked between
// the DOS stub and the PE header ("DanS" ... "Rich" key).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace korvane {

struct PeRichEntry {
    std::uint16_t product_id = 0, build = 0;
    std::uint32_t count = 0;
};

struct PeRichHeader {
    std::uint64_t offset = 0;    // of the masked "DanS"
    std::uint32_t checksum = 0;  // the key stored after "Rich"
    std::uint32_t computed = 0;  // the key the DOS header and the entries give
    std::vector<PeRichEntry> entries;
    bool valid() const { return checksum == computed; }
};

// Looks for "Rich" from 0x80 up to e_lfanew (or the file's end), then back for the masked
// "DanS" followed by three masked zeros. Absent when either is missing.
std::optional<PeRichHeader> read_rich_header(std::span<const std::uint8_t> bytes);

}  // namespace korvane
