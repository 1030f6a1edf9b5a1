/*
 * Recovers the masked entry list and recomputes its key. The search runs forward to "Rich", takes
 * the key stored after it, then steps back to the masked start marker. Entries are unmasked and
 * added to the checksum in one pass.
 */
#include "pe/pe_rich.h"

#include <algorithm>
#include <bit>

namespace korvane {
namespace {

constexpr std::uint32_t kDans = 0x536E6144, kRich = 0x68636952;

std::uint32_t Le32(std::span<const std::uint8_t> b, std::size_t at) {
    return std::uint32_t{b[at]} | std::uint32_t{b[at + 1]} << 8 | std::uint32_t{b[at + 2]} << 16 |
           std::uint32_t{b[at + 3]} << 24;
}

}  // namespace

std::optional<PeRichHeader> read_rich_header(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 0x40) return std::nullopt;
    const std::size_t limit = std::min<std::size_t>(Le32(bytes, 0x3C), bytes.size());
    // "Rich" and its key stand on a dword boundary before the PE header.
    std::size_t rich = 0;
    // Starting at 0x80 leaves 0 free to mean not found, and at + 8 keeps the key inside the limit
    // as well.
    for (std::size_t at = 0x80; at + 8 <= limit; at += 4)
        if (Le32(bytes, at) == kRich) {
            rich = at;
            break;
        }
    if (!rich) return std::nullopt;
    const std::uint32_t key = Le32(bytes, rich + 4);
    std::size_t dans = 0;
    for (std::size_t at = rich; at >= 4;) {
        at -= 4;
        if ((Le32(bytes, at) ^ key) == kDans) {
            dans = at;
            break;
        }
    }
    // Zero XOR key is the key itself, so masked zeros compare equal to it. Testing the distance
    // first keeps these reads before "Rich".
    if (rich < dans + 16 || Le32(bytes, dans + 4) != key || Le32(bytes, dans + 8) != key ||
        Le32(bytes, dans + 12) != key)
        return std::nullopt;

    PeRichHeader out;
    out.offset = dans;
    out.checksum = key;
    std::uint32_t sum = static_cast<std::uint32_t>(dans);
    for (std::size_t i = 0; i < dans; ++i) {
        if (i >= 0x3C && i < 0x40) continue;  // e_lfanew is left out
        // Each byte is rotated by its offset modulo 32: 0x5A at offset 1 adds 0xB4.
        sum += std::rotl(std::uint32_t{bytes[i]}, static_cast<int>(i % 32));
    }
    for (std::size_t at = dans + 16; at + 8 <= rich; at += 8) {
        const std::uint32_t id = Le32(bytes, at) ^ key, count = Le32(bytes, at + 4) ^ key;
        // An id of 0x01047809 splits into product 0x0104 and build 0x7809.
        out.entries.push_back(
            {static_cast<std::uint16_t>(id >> 16), static_cast<std::uint16_t>(id & 0xFFFF), count});
        sum += std::rotl(id, static_cast<int>(count % 32));
    }
    out.computed = sum;
    return out;
}

}  // namespace korvane
