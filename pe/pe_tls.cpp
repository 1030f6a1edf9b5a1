/*
 * Reads the TLS directory by RVA, then follows its callback pointer to the list of callback
 * addresses. That pointer is a VA, so it passes through va_to_rva first. An unreadable directory
 * field gives no result, while a list that breaks off or does not end returns what was read with a
 * flag set.
 */
#include "pe/pe_tls.h"

namespace korvane {
namespace {
constexpr int kTlsDirectory = 9;
}

std::optional<std::uint32_t> va_to_rva(const PeImage& image, std::uint64_t va) {
    const std::uint64_t base = image.Opt(pe_layout::Opt::ImageBase).value_or(0);
    // Testing va < base first keeps the subtraction from wrapping. With base 0x400000, VA 0x401000
    // gives RVA 0x1000.
    if (va < base || va - base > 0xFFFFFFFFu) return std::nullopt;
    return static_cast<std::uint32_t>(va - base);
}

std::optional<PeTls> read_pe_tls(const PeImage& image) {
    if (image.DataDirectoryCount() <= kTlsDirectory) return std::nullopt;
    const PeDataDirectory dir = *image.DataDirectory(kTlsDirectory);
    if (!dir.virtual_address) return std::nullopt;
    const bool wide = image.Is64();
    // Four pointers precede two 32-bit fields, which therefore stand at 16 and 20 with 4-byte
    // pointers and at 32 and 36 with 8-byte ones.
    const std::uint32_t w = wide ? 8 : 4, at = dir.virtual_address;
    const auto ptr = [&](std::uint32_t rva) -> std::optional<std::uint64_t> {
        if (wide) return image.RvaU64(rva);
        const auto v = image.RvaU32(rva);
        return v ? std::optional<std::uint64_t>(*v) : std::nullopt;
    };
    const auto start = ptr(at), end = ptr(at + w), index = ptr(at + 2 * w),
               callbacks = ptr(at + 3 * w);
    const auto zero_fill = image.RvaU32(at + 4 * w), characteristics = image.RvaU32(at + 4 * w + 4);
    if (!start || !end || !index || !callbacks || !zero_fill || !characteristics)
        return std::nullopt;
    PeTls tls{*start, *end, *index, *callbacks, *zero_fill, *characteristics, {}, false, false};
    if (!*callbacks) return tls;
    const std::optional<std::uint32_t> list = va_to_rva(image, *callbacks);
    if (!list) {
        tls.callbacks_unreadable = true;
        return tls;
    }
    for (std::uint64_t k = 0;; ++k) {
        if (k >= kMaxTlsCallbacks || k > image.size() / 4) {
            tls.callbacks_cut = true;
            break;
        }
        // The sum is 64-bit, so a list running past 4 GiB ends as unreadable instead of wrapping
        // to a low RVA.
        const std::uint64_t rva = *list + k * w;
        const auto va = rva <= 0xFFFFFFFFu ? ptr(static_cast<std::uint32_t>(rva)) : std::nullopt;
        if (!va) {
            tls.callbacks_unreadable = true;
            break;
        }
        if (!*va) break;
        tls.callbacks.push_back(*va);
    }
    return tls;
}

}  // namespace korvane
