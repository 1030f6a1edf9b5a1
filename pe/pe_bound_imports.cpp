/*
 * Walks the bound import directory as a run of 8-byte records, each descriptor followed directly
 * by the forwarder records it announces. Both loops share one position and one budget.
 */
#include "pe/pe_bound_imports.h"

namespace korvane {
namespace {
constexpr int kBoundImportDirectory = 11;
}

std::vector<PeBoundImport> read_pe_bound_imports(const PeImage& image) {
    std::vector<PeBoundImport> out;
    if (image.DataDirectoryCount() <= kBoundImportDirectory) return out;
    const PeDataDirectory dir = *image.DataDirectory(kBoundImportDirectory);
    if (!dir.virtual_address) return out;
    const std::uint32_t base = dir.virtual_address;
    // A file of 800 bytes allows 101 records, whatever the counts in them claim.
    std::size_t budget = image.size() / 8 + 1;
    std::uint64_t at = base;
    const auto read = [&](std::uint64_t rva, std::uint32_t& stamp, std::uint16_t& name,
                          std::uint16_t& refs) {
        // Keeps the three casts below from wrapping to a low address.
        if (rva + 8 > 0xFFFFFFFFu) return false;
        const auto s = image.RvaU32(static_cast<std::uint32_t>(rva));
        const auto n = image.RvaU16(static_cast<std::uint32_t>(rva + 4));
        const auto r = image.RvaU16(static_cast<std::uint32_t>(rva + 6));
        if (!s || !n || !r) return false;
        stamp = *s;
        name = *n;
        refs = *r;
        return true;
    };
    while (budget) {
        std::uint32_t stamp;
        std::uint16_t name, refs;
        if (!read(at, stamp, name, refs) || (!stamp && !name && !refs)) break;
        --budget;
        PeBoundImport d{stamp, image.RvaName(base + name), {}};
        at += 8;
        for (std::uint16_t k = 0; k < refs && budget; ++k, --budget, at += 8) {
            std::uint32_t fstamp;
            std::uint16_t fname, reserved;
            // Ends only the forwarder list: the descriptor is kept with those read so far, and the
            // outer loop then stops at the same unreadable position.
            if (!read(at, fstamp, fname, reserved)) break;
            d.forwarders.push_back({fstamp, image.RvaName(base + fname)});
        }
        out.push_back(std::move(d));
    }
    return out;
}

}  // namespace korvane
