// What Load shows besides the tree: the entry point, the code size and the first bytes at the
// entry point, and the listing of the code from there into g_listing_text.
#pragma once

#include <cstdint>
#include <string>

#include "pe/pe_image.h"

namespace korvane {

struct PeEntryFields {
    std::string entry_point;  // "0x%x" of AddressOfEntryPoint
    std::string code_size;    // "0x%x" of SizeOfCode
    std::string first_bytes;  // "%02X " of each of the four bytes at the entry point
};

// The entry point's RVA is taken unchanged as a file position, as the listing takes it. Bytes
// past the end of the file are left out of first_bytes; fields outside the file show
// pe_texts::kOutsideFile (first_bytes is then empty).
PeEntryFields describe_entry(const PeImage& image);

// The bytes the listing covers: SizeOfCode bytes from the entry point's RVA used as a file
// position, cut at the end of the file (empty when either field lies outside the file).
struct PeCodeRange {
    std::uint32_t start = 0;
    std::uint32_t count = 0;
};
PeCodeRange pe_code_range(const PeImage& image);

// Replaces g_listing_text with the listing of pe_code_range, numbered from 0x401000.
void list_pe_code(const PeImage& image);

}  // namespace korvane
