// Base relocations: blocks of 4 KiB pages, each with its entries' types and offsets.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "pe/pe_image.h"

namespace korvane {

struct PeRelocationBlock {
    std::uint32_t page_rva = 0, size = 0;
    std::uint32_t count = 0;                // entries, the padding (type 0) included
    std::array<std::uint32_t, 16> types{};  // entries of each type
};

struct PeRelocations {
    std::vector<PeRelocationBlock> blocks;
    std::vector<std::string> problems;  // a block too small or running past the directory
};

// Blocks inside the directory's size, cut at the first that cannot be read or is smaller than
// its 8-byte header (which would never advance).
PeRelocations read_pe_relocations(const PeImage& image);

const char* relocation_type_name(int type);

}  // namespace korvane
