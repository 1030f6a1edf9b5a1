#include "pe/pe_load.h"

#include <algorithm>
#include <cstring>

#include "disasm/listing.h"
#include "pe/pe_format.h"
#include "pe/pe_layout.h"

namespace korvane {

std::string entry_bytes(const PeImage& image, std::size_t n) {
    const std::optional<std::uint32_t> entry = image.Opt32(pe_layout::Opt::AddressOfEntryPoint);
    std::string out;
    if (!entry) return out;
    for (std::uint64_t at = *entry; at < std::uint64_t{*entry} + n && at <= UINT32_MAX; ++at) {
        std::uint8_t b;
        if (!image.ReadRva(static_cast<std::uint32_t>(at), 1, &b)) break;
        out.push_back(static_cast<char>(b));
    }
    return out;
}

PeEntryFields describe_entry(const PeImage& image) {
    PeEntryFields fields;
    fields.entry_point =
        pe_format::or_outside(image.Opt32(pe_layout::Opt::AddressOfEntryPoint), pe_format::hex);
    fields.code_size =
        pe_format::or_outside(image.Opt32(pe_layout::Opt::SizeOfCode), pe_format::hex);
    for (const char b : entry_bytes(image, 4))
        fields.first_bytes += pe_format::byte_hex(static_cast<std::uint8_t>(b));
    return fields;
}

PeCodeRange pe_code_range(const PeImage& image) {
    const std::optional<std::uint32_t> entry = image.Opt32(pe_layout::Opt::AddressOfEntryPoint);
    const std::optional<std::uint32_t> size = image.Opt32(pe_layout::Opt::SizeOfCode);
    if (!entry || !size) return {};
    const std::optional<std::uint64_t> start = image.RvaToOffset(*entry);
    if (!start) return {};
    // The listing counts 32 bits of bytes; the file past 4 GiB from the entry is not listed.
    const std::uint64_t room = std::min<std::uint64_t>(image.size() - *start, UINT32_MAX);
    PeCodeRange range;
    range.start = *start;
    range.count = static_cast<std::uint32_t>(std::min<std::uint64_t>(*size, room));
    range.address = image.Opt(pe_layout::Opt::ImageBase).value_or(0) + *entry;
    return range;
}

PeCodeMode pe_code_mode(const PeImage& image) {
    // The one place the decoding mode follows the machine: AMD64 images hold 64-bit code, every
    // other machine is listed as 32-bit x86.
    constexpr std::uint16_t kMachineAmd64 = 0x8664;
    return image.NtU16(pe_layout::nt::machine) == kMachineAmd64 ? PeCodeMode::x86_64
                                                                : PeCodeMode::x86_32;
}

void list_pe_code_records(const PeImage& image) {
    const PeCodeRange range = pe_code_range(image);
    if (range.count == 0) {
        g_pe_listing.Clear();
        return;
    }
    // The records keep the listed bytes; an image holds its file only while it lives, so they
    // are copied once (the range only, not the whole file).
    auto bytes = std::shared_ptr<std::uint8_t[]>(new std::uint8_t[range.count]);
    std::memcpy(bytes.get(), image.data() + range.start, range.count);
    const std::uint8_t* code = bytes.get();
    g_pe_listing.Build(std::move(bytes), code, range.count, range.address, pe_code_mode(image));
}

void list_pe_code(const PeImage& image) {
    list_pe_code_records(image);
    g_listing_text.clear();
    // Reserved once: growing by doubling would hold up to twice the text for a moment.
    g_listing_text.reserve(listing_capacity_hint(pe_code_range(image).count));
    g_pe_listing.AppendText(g_listing_text, LineEnding::CrLf);
}

}  // namespace korvane
