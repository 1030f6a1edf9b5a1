/*
 * Computes digests, entropy and the overlay from an already indexed PeImage. The import hash
 * builds one text from the import tables and hashes it, while the section and overlay figures come
 * from file ranges cut to the bytes present. Offsets and sizes are added in 64 bits, so two 32-bit
 * header fields cannot wrap.
 */
#include "pe/pe_hashes.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "pe/pe_digest.h"
#include "pe/pe_ordinal_names.h"

namespace korvane {
namespace {

namespace L = pe_layout;

std::string AsciiLower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// An offset at or past the end gives an empty range, which also keeps the subtraction below from
// wrapping.
std::span<const std::uint8_t> FileRange(const PeImage& image, std::uint64_t offset,
                                        std::uint64_t size) {
    if (offset >= image.size()) return {};
    return {image.data() + offset,
            static_cast<std::size_t>(std::min<std::uint64_t>(size, image.size() - offset))};
}

}  // namespace

PeFileHashes pe_file_hashes(std::span<const std::uint8_t> bytes) {
    return {digest_hex(DigestKind::md5, bytes), digest_hex(DigestKind::sha1, bytes),
            digest_hex(DigestKind::sha256, bytes)};
}

std::string pe_imphash(const PeImage& image) {
    // pefile gives no import list, and so no hash, for a directory without a descriptor.
    if (!image.HasImports() || !image.ImportModuleCount()) return {};
    std::string joined;
    std::size_t entries = 0;
    for (int j = 0; j < image.ImportModuleCount(); ++j) {
        const std::optional<PeName> dll = image.ImportModuleNameRead(j);
        // A module whose name cannot be read counts as an empty name; its imports still enter the
        // text, as ".function".
        const std::string full = AsciiLower(dll ? dll->bytes : std::string());
        std::string lib = full;
        // Only the last ending is looked at: "a.b.dll" becomes "a.b", while "tool.exe" stays
        // whole.
        if (const std::size_t dot = lib.rfind('.'); dot != std::string::npos) {
            const std::string_view ext = std::string_view(lib).substr(dot + 1);
            if (ext == "ocx" || ext == "sys" || ext == "dll") lib.resize(dot);
        }
        const std::vector<PeImportFunction> functions = image.ImportFunctions(j);
        // A hash of part of the list would be a wrong hash: none is given.
        if ((entries += functions.size()) > kMaxHashedImports) return {};
        for (const PeImportFunction& f : functions) {
            std::string name;
            if (f.by_ordinal || !f.name) {
                // Looked up by the full name, ending included, not by the shortened one.
                const char* known = known_ordinal_name(full, f.ordinal);
                name = known ? known : "ord" + std::to_string(f.ordinal);
            } else {
                name = f.name->bytes;
            }
            // An empty name adds nothing, not even a comma.
            if (name.empty()) continue;
            if (!joined.empty()) joined += ',';
            joined += lib + "." + AsciiLower(name);
        }
    }
    return digest_hex(DigestKind::md5,
                      {reinterpret_cast<const std::uint8_t*>(joined.data()), joined.size()});
}

PeSectionRaw pe_section_raw(const PeImage& image, int i) {
    const std::uint64_t h = image.SectionHeader(i);
    const std::uint32_t pointer = image.U32(h + L::sec::pointer_to_raw_data).value_or(0);
    const std::uint32_t raw_size = image.U32(h + L::sec::size_of_raw_data).value_or(0);
    const std::uint32_t file_alignment = image.Opt32(L::Opt::FileAlignment).value_or(0);
    const std::uint64_t start = file_alignment >= 0x200 ? pointer & ~std::uint64_t{0x1FF} : pointer;
    // The end counts from the pointer before rounding. With pointer 0x450, size 0x200 and
    // FileAlignment 0x200, the range is 0x400 to 0x650, so it is 0x50 longer than the size field
    // says.
    const std::uint64_t end = std::uint64_t{pointer} + raw_size;
    PeSectionRaw out;
    const std::span<const std::uint8_t> bytes = FileRange(image, start, end - start);
    out.offset = start;
    out.size = bytes.size();
    out.entropy = shannon_entropy(bytes);
    out.md5 = digest_hex(DigestKind::md5, bytes);
    return out;
}

std::optional<PeOverlay> pe_overlay(const PeImage& image) {
    const std::uint64_t file_size = image.size();
    std::uint64_t furthest = 0;
    const auto consider = [&](std::uint64_t offset, std::uint64_t size) {
        const std::uint64_t end = offset + size;
        // A range running past the file's end is ignored whole, not cut; otherwise one oversized
        // section would hide the overlay.
        if (end <= file_size && end > furthest) furthest = end;
    };
    consider(image.OptionalHeaderOffset(), image.NtU16(L::nt::size_of_optional_header).value_or(0));
    for (int i = 0; i < image.SectionsInFile(); ++i) {
        const std::uint64_t h = image.SectionHeader(i);
        consider(*image.U32(h + L::sec::pointer_to_raw_data),
                 *image.U32(h + L::sec::size_of_raw_data));
    }
    constexpr int kCertificateTable = 4;
    for (int d = 0; d < image.DataDirectoryCount(); ++d) {
        // Left out, so a signature appended after the sections counts as part of the overlay.
        if (d == kCertificateTable) continue;
        const PeDataDirectory dir = *image.DataDirectory(d);
        std::optional<std::uint64_t> offset = image.RvaToOffset(dir.virtual_address);
        // An address that maps to no file byte is tried as a plain file offset.
        if (!offset && dir.virtual_address < file_size) offset = dir.virtual_address;
        if (offset) consider(*offset, dir.size);
    }
    // Equality means the described data ends exactly at the file's end, so no overlay is left.
    if (furthest >= file_size) return std::nullopt;
    PeOverlay out{furthest, file_size - furthest, 0};
    out.entropy = shannon_entropy(FileRange(image, out.offset, out.size));
    return out;
}

}  // namespace korvane
