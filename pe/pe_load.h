// What Load shows besides the tree: the entry point, the code size and the first bytes at the
// entry point, and the listing of the code from there.
#pragma once

#include <cstdint>
#include <string>

#include "pe/pe_image.h"
#include "pe/pe_listing.h"

namespace korvane {

struct PeEntryFields {
    std::string entry_point;  // "0x%x" of AddressOfEntryPoint
    std::string code_size;    // "0x%x" of SizeOfCode
    std::string first_bytes;  // "%02X " of each of the four bytes at the entry point
};

// The entry point's RVA goes through the section table as the loader maps it; bytes that cannot
// be read (past the file's end, or nowhere in the image) are left out of first_bytes. Fields
// outside the file show pe_texts::kOutsideFile (first_bytes is then empty).
PeEntryFields describe_entry(const PeImage& image);

// Up to `n` bytes of the loaded image from the entry point on (zero fill included), as far as
// they can be read.
std::string entry_bytes(const PeImage& image, std::size_t n);

// The bytes the listing covers: SizeOfCode bytes from the entry point's file position, cut at
// the end of the file (empty when the entry has no file position or a field lies outside the
// file), numbered from ImageBase + AddressOfEntryPoint.
struct PeCodeRange {
    std::uint64_t start = 0;  // file position
    std::uint32_t count = 0;
    std::uint64_t address = 0;  // of the first byte
};
PeCodeRange pe_code_range(const PeImage& image);

// How the image's code is decoded, chosen from the machine (x86_64 for AMD64, else x86_32).
PeCodeMode pe_code_mode(const PeImage& image);

// Replaces the last PE listing (g_pe_listing) by that of pe_code_range, and g_listing_text by
// its text.
void list_pe_code(const PeImage& image);
// Only the records, for the window (no text of the whole listing is made).
void list_pe_code_records(const PeImage& image);

}  // namespace korvane
