/*
 * Reads the debug directory and, for CodeView entries, follows the pointer to the record that
 * names the PDB file. read_pe_debug decodes each fixed-size entry from a local buffer and calls
 * CodeView only once the entry's size and both addresses are filled in, since those decide where
 * the record lies and how far it may be read. Two helpers turn type numbers and GUID bytes into
 * display text.
 */
#include "pe/pe_debug.h"

#include <algorithm>
#include <cstdio>

namespace korvane {
namespace {

constexpr int kDebugDirectory = 6;
constexpr std::uint32_t kEntrySize = 28, kCodeView = 2;
constexpr std::size_t kMaxPdbPath = 4096;

std::optional<PeCodeView> CodeView(const PeImage& image, const PeDebugEntry& e) {
    // The data's file position is what the loader-independent tools read; an entry that gives
    // only the RVA is read through the image.
    std::optional<std::uint64_t> at;
    // The file position wins if the 4 signature bytes fit there; a position outside the file falls
    // back to the RVA as well.
    if (e.pointer_to_raw_data && image.Contains(e.pointer_to_raw_data, 4))
        at = e.pointer_to_raw_data;
    else if (e.address_of_raw_data)
        at = image.RvaToOffset(e.address_of_raw_data);
    if (!at || !image.Contains(*at, 4)) return std::nullopt;
    PeCodeView cv;
    cv.signature.assign(reinterpret_cast<const char*>(image.data() + *at), 4);
    std::uint64_t path;
    if (cv.signature == "RSDS") {
        // Fixed part: 4 bytes of signature, 16 of GUID and 4 of age, with the path from byte 24.
        if (!image.Contains(*at, 24)) return std::nullopt;
        for (int i = 0; i < 16; ++i)
            cv.guid[static_cast<std::size_t>(i)] = image.data()[*at + 4 + i];
        cv.age = *image.U32(*at + 20);
        path = *at + 24;
    } else if (cv.signature == "NB10") {
        // The older form has a 4-byte stamp at offset 8 instead of a GUID, so only the first four
        // bytes of guid are filled.
        if (!image.Contains(*at, 16)) return std::nullopt;
        for (int i = 0; i < 4; ++i)
            cv.guid[static_cast<std::size_t>(i)] = image.data()[*at + 8 + i];
        cv.age = *image.U32(*at + 12);
        path = *at + 16;
    } else {
        return std::nullopt;
    }
    // The path stops at a 0 byte, the end of the file, the end of the record or the length cap,
    // whichever comes first. The size counts from the signature: an RSDS record of 40 bytes leaves
    // at most 16 for the path, and one of under 24 gives an empty path.
    const std::uint64_t end = std::min<std::uint64_t>(
        {image.size(), *at + std::max<std::uint32_t>(e.size_of_data, 0), path + kMaxPdbPath});
    for (std::uint64_t p = path; p < end && image.data()[p]; ++p)
        cv.pdb_path += static_cast<char>(image.data()[p]);
    return cv;
}

}  // namespace

std::vector<PeDebugEntry> read_pe_debug(const PeImage& image) {
    std::vector<PeDebugEntry> out;
    if (image.DataDirectoryCount() <= kDebugDirectory) return out;
    const PeDataDirectory dir = *image.DataDirectory(kDebugDirectory);
    if (!dir.virtual_address) return out;
    // An incomplete last entry is dropped: 60 bytes give 2 entries. The file size bounds the count
    // too, so an absurd directory size costs little.
    const std::size_t count = std::min<std::size_t>(
        {dir.size / kEntrySize, kMaxDebugEntries, image.size() / kEntrySize + 1});
    for (std::size_t k = 0; k < count; ++k) {
        const std::uint64_t rva64 = std::uint64_t{dir.virtual_address} + k * kEntrySize;
        // Checked before narrowing, since a wrapped address would read from the start of the
        // image.
        if (rva64 > 0xFFFFFFFFu) break;
        const auto rva = static_cast<std::uint32_t>(rva64);
        std::uint8_t b[kEntrySize];
        // The first unreadable entry ends the walk; those before it are kept.
        if (!image.ReadRva(rva, kEntrySize, b)) break;
        const auto u32 = [&](int o) {
            return std::uint32_t{b[o]} | std::uint32_t{b[o + 1]} << 8 |
                   std::uint32_t{b[o + 2]} << 16 | std::uint32_t{b[o + 3]} << 24;
        };
        PeDebugEntry e;
        e.characteristics = u32(0);
        e.time_date_stamp = u32(4);
        e.major_version = static_cast<std::uint16_t>(b[8] | b[9] << 8);
        e.minor_version = static_cast<std::uint16_t>(b[10] | b[11] << 8);
        e.type = u32(12);
        e.size_of_data = u32(16);
        e.address_of_raw_data = u32(20);
        e.pointer_to_raw_data = u32(24);
        if (e.type == kCodeView) e.codeview = CodeView(image, e);
        out.push_back(std::move(e));
    }
    return out;
}

const char* debug_type_name(std::uint32_t type) {
    static constexpr const char* kNames[] = {"UNKNOWN",    "COFF",        "CODEVIEW",
                                             "FPO",        "MISC",        "EXCEPTION",
                                             "FIXUP",      "OMAP_TO_SRC", "OMAP_FROM_SRC",
                                             "BORLAND",    "RESERVED10",  "CLSID",
                                             "VC_FEATURE", "POGO",        "ILTCG",
                                             "MPX",        "REPRO",       nullptr,
                                             nullptr,      nullptr,       "EX_DLLCHARACTERISTICS"};
    // Gaps in the table and numbers past its end both give null, so callers must check before
    // printing.
    return type < std::size(kNames) ? kNames[type] : nullptr;
}

std::string guid_text(const std::array<std::uint8_t, 16>& g) {
    char s[40];
    // The first three GUID fields are stored little-endian and are printed with their bytes
    // reversed, the last eight bytes in order: 78 56 34 12 begins the text as 12345678. The 38
    // characters and the terminator fit the buffer.
    std::snprintf(s, sizeof s,
                  "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g[3],
                  g[2], g[1], g[0], g[5], g[4], g[7], g[6], g[8], g[9], g[10], g[11], g[12], g[13],
                  g[14], g[15]);
    return s;
}

}  // namespace korvane
