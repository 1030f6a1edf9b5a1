#include "pe/pe_image.h"

#include <cstring>

#include "pe/pe_texts.h"

namespace korvane {
namespace {

constexpr std::uint32_t kMz = 0x5A4D;
constexpr std::uint32_t kPeSignature = 0x00004550;
constexpr std::uint32_t kLfanewAt = 0x3C;
constexpr std::uint32_t kNumberOfSectionsAt = 0x06;
constexpr std::uint32_t kDataDirectoryAt = 0x78;  // export table RVA; import table RVA 8 bytes on

}  // namespace

bool PeImage::Open(const std::string& path) {
    MappedFile file;
    if (!file.open(path) || file.size() == 0) return false;  // an empty file cannot be mapped
    m_file = std::move(file);
    m_data = m_file.data();
    m_size = m_file.size();
    Index();
    return true;
}

void PeImage::Attach(std::span<const std::uint8_t> bytes) {
    m_file.close();
    m_data = bytes.data();
    m_size = bytes.size();
    Index();
}

void PeImage::Index() {
    m_nt = U32(kLfanewAt);

    // Section headers in the file: the rest of the file holds at most this many whole ones.
    m_sections_in_file = 0;
    const int claimed = SectionCount();
    if (m_nt) {
        const std::uint64_t table = SectionHeader(0);
        const std::uint64_t room = table <= m_size ? (m_size - table) / kSectionHeaderSize : 0;
        m_sections_in_file =
            static_cast<int>(room < static_cast<std::uint64_t>(claimed) ? room : claimed);
    }

    // Import descriptors before the all-zero one, or before the first one cut by the file's end.
    m_import_count = 0;
    if (HasImports()) {
        const std::uint64_t first = RvaToOffset(*DirectoryRva(1));
        for (std::uint64_t at = first; Contains(at, kImportDescriptorSize);
             at += kImportDescriptorSize) {
            static constexpr std::uint8_t kZero[kImportDescriptorSize] = {};
            if (std::memcmp(m_data + at, kZero, kImportDescriptorSize) == 0) break;
            ++m_import_count;
        }
    }
}

std::optional<std::uint8_t> PeImage::U8(std::uint64_t pos) const {
    if (!Contains(pos, 1)) return std::nullopt;
    return m_data[pos];
}

std::optional<std::uint16_t> PeImage::U16(std::uint64_t pos) const {
    if (!Contains(pos, 2)) return std::nullopt;
    return static_cast<std::uint16_t>(m_data[pos] | m_data[pos + 1] << 8);
}

std::optional<std::uint32_t> PeImage::U32(std::uint64_t pos) const {
    if (!Contains(pos, 4)) return std::nullopt;
    return static_cast<std::uint32_t>(m_data[pos]) |
           static_cast<std::uint32_t>(m_data[pos + 1]) << 8 |
           static_cast<std::uint32_t>(m_data[pos + 2]) << 16 |
           static_cast<std::uint32_t>(m_data[pos + 3]) << 24;
}

std::optional<std::string> PeImage::Name(std::uint64_t pos) const {
    if (pos >= m_size) return std::nullopt;
    const std::size_t room = m_size - static_cast<std::size_t>(pos);
    const std::size_t limit = room < kMaxNameLength ? room : kMaxNameLength;
    const auto* begin = reinterpret_cast<const char*>(m_data + pos);
    const void* nul = std::memchr(begin, 0, limit);
    return std::string(begin, nul ? static_cast<const char*>(nul) - begin : limit);
}

std::optional<std::uint8_t> PeImage::NtU8(std::uint32_t offset) const {
    if (!m_nt) return std::nullopt;
    return U8(std::uint64_t{*m_nt} + offset);
}

std::optional<std::uint16_t> PeImage::NtU16(std::uint32_t offset) const {
    if (!m_nt) return std::nullopt;
    return U16(std::uint64_t{*m_nt} + offset);
}

std::optional<std::uint32_t> PeImage::NtU32(std::uint32_t offset) const {
    if (!m_nt) return std::nullopt;
    return U32(std::uint64_t{*m_nt} + offset);
}

bool PeImage::IsPe() const {
    return U16(0) == kMz && m_nt && U32(*m_nt) == kPeSignature;
}

int PeImage::SectionCount() const {
    return NtU16(kNumberOfSectionsAt).value_or(0);
}

std::uint64_t PeImage::SectionHeader(int i) const {
    return std::uint64_t{NtOffset()} + kSectionTableOffset +
           std::uint64_t{kSectionHeaderSize} * static_cast<std::uint64_t>(i);
}

std::uint32_t PeImage::RvaToOffset(std::uint32_t rva) const {
    for (int i = 0; i < m_sections_in_file; ++i) {
        const std::uint64_t header = SectionHeader(i);
        const std::uint32_t virtual_address = *U32(header + 12);
        const std::uint32_t raw_size = *U32(header + 16);
        const std::uint32_t raw_pointer = *U32(header + 20);
        // Unsigned lower bound, signed upper bound over the wrapped sum, as the format's readers
        // of the time computed it; the raw size bounds the section, not VirtualSize.
        if (virtual_address <= rva &&
            static_cast<std::int32_t>(rva) < static_cast<std::int32_t>(virtual_address + raw_size))
            return raw_pointer + (rva - virtual_address);
    }
    return rva;  // in the headers, or in no section: the RVA is its own position
}

std::optional<std::uint32_t> PeImage::DirectoryRva(int index) const {
    return NtU32(kDataDirectoryAt + 8 * static_cast<std::uint32_t>(index));
}

bool PeImage::HasImports() const {
    return DirectoryRva(1).value_or(0) != 0;
}

bool PeImage::HasExports() const {
    return DirectoryRva(0).value_or(0) != 0;
}

std::uint64_t PeImage::ImportDescriptor(int j) const {
    return std::uint64_t{RvaToOffset(DirectoryRva(1).value_or(0))} +
           std::uint64_t{kImportDescriptorSize} * static_cast<std::uint64_t>(j);
}

std::optional<std::string> PeImage::ImportModuleName(int j) const {
    if (j < 0 || j >= m_import_count) return std::nullopt;
    return Name(RvaToOffset(*U32(ImportDescriptor(j) + 12)));
}

std::optional<int> PeImage::FindImportModule(std::string_view name) const {
    for (int j = 0; j < m_import_count; ++j) {
        const std::optional<std::string> module = ImportModuleName(j);
        if (module ? *module == name : name == pe_texts::kOutsideFile) return j;
    }
    return std::nullopt;
}

}  // namespace korvane
