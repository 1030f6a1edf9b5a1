/*
 * Walks the file once, word by word, and returns the computed sum beside the one the header
 * stores.
 */
#include "pe/pe_checksum.h"

namespace korvane {

PeChecksum pe_checksum(const PeImage& image) {
    const std::uint64_t field = image.OptionalHeaderOffset() + 64;  // same place in PE32 and PE32+
    const std::uint8_t* d = image.data();
    const std::size_t n = image.size();
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < n; i += 2) {
        if (i >= field && i < field + 4) continue;
        // An odd last byte is taken as a word whose high byte is 0.
        const std::uint32_t word = d[i] | (i + 1 < n ? std::uint32_t{d[i + 1]} << 8 : 0u);
        sum += word;
        // A sum of 0x10001 folds to 0x0002.
        sum = (sum & 0xFFFF) + (sum >> 16);
    }
    sum = (sum & 0xFFFF) + (sum >> 16);
    return {image.Opt32(pe_layout::Opt::CheckSum).value_or(0), static_cast<std::uint32_t>(sum + n)};
}

}  // namespace korvane
