// What triage reads first: the file's digests, the import hash, each section's entropy and
// digest, and the overlay (bytes past what the headers describe).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "pe/pe_image.h"
#include "platform/entropy.h"  // shannon_entropy, bits per byte

namespace korvane {

struct PeFileHashes {
    std::string md5, sha1, sha256;
};

PeFileHashes pe_file_hashes(std::span<const std::uint8_t> bytes);

// The import hash as pefile's get_imphash computes it: for every import, in table order,
// "module.function" in lower case, the module without a .dll, .ocx or .sys ending, an import by
// ordinal named from the ws2_32/wsock32 and oleaut32 tables or "ord<N>"; joined by commas and
// MD5-hashed. Empty when the image has no import directory or no descriptor in it, and when its
// import tables hold more than kMaxHashedImports entries together.
std::string pe_imphash(const PeImage& image);

// Import entries that the passes over every module's table (import hash, anomalies) read at
// most. One module's table is bounded by the file, but a crafted file can point every one of
// its size / 20 descriptors at one shared table of size / 4 entries: size^2 / 80 entries, some
// 10^10 for a file of 1 MiB. Real images hold a few thousand (Wine's largest under 10,000).
inline constexpr std::size_t kMaxHashedImports = std::size_t{1} << 18;

// The bytes a section's raw data spans in the file: PointerToRawData (rounded down to 512 when
// FileAlignment is 512 or more, as the loader reads it) up to PointerToRawData + SizeOfRawData,
// cut at the file's end.
struct PeSectionRaw {
    std::uint64_t offset = 0, size = 0;
    double entropy = 0;
    std::string md5;
};
PeSectionRaw pe_section_raw(const PeImage& image, int i);

// Data appended past everything the headers describe, by pefile's rule: the end of the furthest
// of the optional header, each section's raw data and each data directory but the certificate
// table (ranges that run past the file's end do not count). Absent when nothing lies past it.
struct PeOverlay {
    std::uint64_t offset = 0, size = 0;
    double entropy = 0;
};
std::optional<PeOverlay> pe_overlay(const PeImage& image);

}  // namespace korvane
