#include "pe/pe_load_config.h"

#include "pe/pe_tls.h"

namespace korvane {
namespace {

constexpr int kLoadConfigDirectory = 10, kClrDirectory = 14;

struct Offsets {
    std::uint32_t cookie, seh_table, seh_count, cf_check, cf_table, cf_count, guard_flags;
};
constexpr Offsets kPe32{0x3C, 0x40, 0x44, 0x48, 0x50, 0x54, 0x58};
constexpr Offsets kPe32Plus{0x58, 0x60, 0x68, 0x70, 0x80, 0x88, 0x90};

}  // namespace

std::optional<PeLoadConfig> read_pe_load_config(const PeImage& image) {
    if (image.DataDirectoryCount() <= kLoadConfigDirectory) return std::nullopt;
    const PeDataDirectory dir = *image.DataDirectory(kLoadConfigDirectory);
    if (!dir.virtual_address) return std::nullopt;
    const std::uint32_t at = dir.virtual_address;
    const auto size = image.RvaU32(at);
    if (!size) return std::nullopt;
    const bool wide = image.Is64();
    const Offsets& o = wide ? kPe32Plus : kPe32;
    PeLoadConfig lc;
    lc.size = *size;
    const auto u32 = [&](std::uint32_t off) -> std::optional<std::uint32_t> {
        if (off + 4 > lc.size) return std::nullopt;
        return image.RvaU32(at + off);
    };
    const auto ptr = [&](std::uint32_t off) -> std::optional<std::uint64_t> {
        if (off + (wide ? 8u : 4u) > lc.size) return std::nullopt;
        if (wide) return image.RvaU64(at + off);
        const auto v = image.RvaU32(at + off);
        return v ? std::optional<std::uint64_t>(*v) : std::nullopt;
    };
    lc.time_date_stamp = u32(4);
    lc.security_cookie = ptr(o.cookie);
    lc.se_handler_table = ptr(o.seh_table);
    lc.se_handler_count = ptr(o.seh_count);
    lc.guard_cf_check_function_pointer = ptr(o.cf_check);
    lc.guard_cf_function_table = ptr(o.cf_table);
    lc.guard_cf_function_count = ptr(o.cf_count);
    lc.guard_flags = u32(o.guard_flags);
    if (!wide && lc.se_handler_table && lc.se_handler_count && *lc.se_handler_table)
        if (const auto table = va_to_rva(image, *lc.se_handler_table))
            for (std::uint64_t k = 0;
                 k < *lc.se_handler_count && k < kMaxSeHandlers && k <= image.size() / 4; ++k) {
                const std::uint64_t rva = *table + 4 * k;
                const auto h = rva <= 0xFFFFFFFBu ? image.RvaU32(static_cast<std::uint32_t>(rva))
                                                  : std::nullopt;
                if (!h) break;
                lc.se_handlers.push_back(*h);
            }
    return lc;
}

std::optional<PeClr> read_pe_clr(const PeImage& image) {
    if (image.DataDirectoryCount() <= kClrDirectory) return std::nullopt;
    const PeDataDirectory dir = *image.DataDirectory(kClrDirectory);
    if (!dir.virtual_address) return std::nullopt;
    const std::uint32_t at = dir.virtual_address;
    const auto major = image.RvaU16(at + 4), minor = image.RvaU16(at + 6);
    const auto cb = image.RvaU32(at), md_rva = image.RvaU32(at + 8),
               md_size = image.RvaU32(at + 12), flags = image.RvaU32(at + 16),
               token = image.RvaU32(at + 20);
    if (!cb || !major || !minor || !md_rva || !md_size || !flags || !token) return std::nullopt;
    PeClr clr{*cb, *flags, *token, *major, *minor, *md_rva, *md_size, std::nullopt};
    // The metadata root: "BSJB", versions, reserved, the length of the version text, the text.
    if (image.RvaU32(clr.metadata_rva) == 0x424A5342u) {
        const std::uint32_t length = image.RvaU32(clr.metadata_rva + 12).value_or(0);
        std::string version;
        for (std::uint32_t i = 0; i < length && i < 256; ++i) {
            std::uint8_t c = 0;
            if (!image.ReadRva(clr.metadata_rva + 16 + i, 1, &c) || !c) break;
            version += static_cast<char>(c);
        }
        clr.metadata_version = version;
    }
    return clr;
}

}  // namespace korvane
