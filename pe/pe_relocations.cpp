#include "pe/pe_relocations.h"

#include <algorithm>

namespace korvane {
namespace {
constexpr int kRelocationDirectory = 5;
}

PeRelocations read_pe_relocations(const PeImage& image) {
    PeRelocations out;
    if (image.DataDirectoryCount() <= kRelocationDirectory) return out;
    const PeDataDirectory dir = *image.DataDirectory(kRelocationDirectory);
    if (!dir.virtual_address || !dir.size) return out;
    const std::uint64_t end = std::uint64_t{dir.virtual_address} + dir.size;
    // Blocks may lie in zero-filled memory the file does not hold: the entries read together stay
    // within what the file could hold.
    std::uint64_t budget = image.size() / 2 + 8;
    for (std::uint64_t at = dir.virtual_address; at + 8 <= end && at + 8 <= 0xFFFFFFFFu;) {
        const auto page = image.RvaU32(static_cast<std::uint32_t>(at)),
                   size = image.RvaU32(static_cast<std::uint32_t>(at + 4));
        if (!page || !size) {
            out.problems.push_back("relocation block outside the image");
            break;
        }
        if (*size < 8) {
            if (*page || *size) out.problems.push_back("relocation block smaller than its header");
            break;
        }
        if (at + *size > end) out.problems.push_back("relocation block runs past the directory");
        PeRelocationBlock b{*page, *size, 0, {}};
        const std::uint64_t block_end = std::min<std::uint64_t>(at + *size, end);
        for (std::uint64_t e = at + 8; e + 2 <= block_end && budget; e += 2, --budget) {
            const auto entry = image.RvaU16(static_cast<std::uint32_t>(e));
            if (!entry) break;
            ++b.count;
            ++b.types[*entry >> 12];
        }
        out.blocks.push_back(b);
        if (!budget) {
            out.problems.push_back("more relocation entries than the file could hold: cut");
            break;
        }
        at += *size;
    }
    return out;
}

const char* relocation_type_name(int type) {
    static constexpr const char* kNames[16] = {"ABSOLUTE",     "HIGH",
                                               "LOW",          "HIGHLOW",
                                               "HIGHADJ",      "MACHINE_SPECIFIC_5",
                                               "RESERVED",     "THUMB_MOV32",
                                               "RISCV_LOW12S", "MACHINE_SPECIFIC_9",
                                               "DIR64",        nullptr,
                                               nullptr,        nullptr,
                                               nullptr,        nullptr};
    return type >= 0 && type < 16 ? kNames[type] : nullptr;
}

}  // namespace korvane
