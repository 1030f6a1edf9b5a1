/*
 * Turns the entry point and code size fields of the NT headers into display text, a byte range and
 * a code listing. list_pe_code passes the listing the same length that pe_code_range clips to, so
 * the two agree on where the file ends.
 */
#include "pe/pe_load.h"

#include <algorithm>

#include "disasm/listing.h"
#include "pe/pe_format.h"
#include "pe/pe_layout.h"

namespace korvane {
namespace {

// The listing addresses 32 bits of file; a larger file is listed within its first 4 GiB.
std::uint32_t ListableLength(const PeImage& image) {
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(image.size(), UINT32_MAX));
}

}  // namespace

PeEntryFields describe_entry(const PeImage& image) {
    const std::optional<std::uint32_t> entry = image.NtU32(pe_layout::nt::address_of_entry_point);
    PeEntryFields fields;
    fields.entry_point = pe_format::or_outside(entry, pe_format::hex);
    fields.code_size =
        pe_format::or_outside(image.NtU32(pe_layout::nt::size_of_code), pe_format::hex);
    // Each byte is read on its own, so an entry point two bytes before the end of the file still
    // gives two. The 64-bit counter keeps 0xFFFFFFFE + 4 from wrapping to 2, which would end the
    // loop before its first step.
    if (entry)
        for (std::uint64_t at = *entry; at < std::uint64_t{*entry} + 4; ++at)
            if (const std::optional<std::uint8_t> b = image.U8(at))
                fields.first_bytes += pe_format::byte_hex(*b);
    return fields;
}

PeCodeRange pe_code_range(const PeImage& image) {
    const std::optional<std::uint32_t> entry = image.NtU32(pe_layout::nt::address_of_entry_point);
    const std::optional<std::uint32_t> size = image.NtU32(pe_layout::nt::size_of_code);
    if (!entry || !size) return {};
    const ListingRange range = clip_range(ListableLength(image), *entry, *size);
    return {range.begin, range.end - range.begin};
}

void list_pe_code(const PeImage& image) {
    const PeCodeRange range = pe_code_range(image);
    list_code(image.data(), ListableLength(image), range.start, range.count);
}

}  // namespace korvane
