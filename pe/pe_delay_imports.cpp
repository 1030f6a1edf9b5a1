/*
 * Walks the table of delay-load descriptors and, for each one, its list of thunks, reading through
 * PeImage's RVA accessors so that unreadable bytes end a walk and keep what was gathered before
 * them. Descriptors that hold VAs are first rewritten as RVAs, so the name and table lookups after
 * that deal with one form. A single allowance of thunk reads is shared by the whole call.
 */
#include "pe/pe_delay_imports.h"

namespace korvane {
namespace {
constexpr int kDelayImportDirectory = 13;
constexpr std::uint32_t kDescriptorSize = 32;
}  // namespace

std::vector<PeDelayImport> read_pe_delay_imports(const PeImage& image) {
    std::vector<PeDelayImport> out;
    if (image.DataDirectoryCount() <= kDelayImportDirectory) return out;
    const PeDataDirectory dir = *image.DataDirectory(kDelayImportDirectory);
    if (!dir.virtual_address) return out;
    const bool wide = image.Is64();
    const std::uint32_t width = wide ? 8 : 4;
    const std::uint64_t ordinal_flag = wide ? std::uint64_t{1} << 63 : std::uint64_t{1} << 31;
    const std::uint64_t base = image.Opt(pe_layout::Opt::ImageBase).value_or(0);
    // Not reset per descriptor, so many descriptors naming one table cannot multiply the work. A
    // PE32 file of 1 MiB allows 1048576 / 4 + 1 = 262145 entries.
    std::size_t budget = image.size() / width + 1;  // entries left to read
    for (std::uint64_t d = dir.virtual_address;
         d + kDescriptorSize <= 0xFFFFFFFFu && out.size() < image.size() / kDescriptorSize;
         d += kDescriptorSize) {
        std::uint32_t f[8];
        bool readable = true;
        for (int i = 0; i < 8; ++i) {
            const auto v = image.RvaU32(static_cast<std::uint32_t>(d) + 4 * i);
            if (!v) readable = false;
            f[i] = v.value_or(0);
        }
        if (!readable || !f[1]) break;
        PeDelayImport e{f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], {}, {}};
        if (!(e.attributes & 1)) {  // VAs in the descriptors of old linkers
            for (std::uint32_t* p : {&e.name_rva, &e.module_handle_rva, &e.iat_rva,
                                     &e.name_table_rva, &e.bound_iat_rva, &e.unload_iat_rva})
                if (*p) *p = static_cast<std::uint32_t>(*p - base);
        }
        e.dll = image.RvaName(e.name_rva);
        const std::uint32_t table = e.name_table_rva ? e.name_table_rva : e.iat_rva;
        for (std::uint64_t k = 0; budget; ++k, --budget) {
            const std::uint64_t rva = std::uint64_t{table} + k * width;
            if (rva + width > 0xFFFFFFFFu) break;
            const auto slot = static_cast<std::uint32_t>(rva);
            std::optional<std::uint64_t> value;
            if (wide)
                value = image.RvaU64(slot);
            else if (const auto v = image.RvaU32(slot))
                value = *v;
            if (!value || !*value) break;
            PeImportFunction fn;
            // Points into the address table even when the entry itself was read from the name
            // table; both run in step by k.
            fn.thunk_rva = static_cast<std::uint32_t>(e.iat_rva + k * width);
            fn.value = *value;
            if (*value & ordinal_flag) {
                fn.by_ordinal = true;
                fn.ordinal = static_cast<std::uint16_t>(*value & 0xFFFF);
            } else {
                std::uint64_t hint_rva = *value & 0x7FFFFFFF;
                // The entries of an old descriptor are VAs too, so the base comes off here as
                // well.
                if (!(e.attributes & 1)) hint_rva = static_cast<std::uint32_t>(*value - base);
                const auto r = static_cast<std::uint32_t>(hint_rva);
                fn.hint = image.RvaU16(r);
                fn.name = image.RvaName(r + 2);
            }
            e.functions.push_back(std::move(fn));
        }
        out.push_back(std::move(e));
    }
    return out;
}

}  // namespace korvane
