// PeImage: a read-only view of a whole PE file and the accessors its views are built on.
//
// Reading contract. The file is hostile input: every header field, table entry and name is
// read through the checked readers below, never through a raw pointer, and nothing outside the
// file's bytes is ever read.
//   - A field (8, 16 or 32 bits, or the 8-byte section name) that lies wholly or partly outside
//     the file is absent: readers give std::nullopt, and a view shows its row with the value
//     pe_texts::kOutsideFile. A field whose position cannot be formed (e_lfanew itself absent)
//     is absent too.
//   - A name (module, function, export name) is the bytes from its position up to the first NUL,
//     the end of the file or kMaxNameLength bytes, whichever comes first; a name that starts
//     outside the file is absent. Bytes are kept as they stand.
//   - Counts taken from the file (NumberOfSections, NumberOfNames) are shown as read, but every
//     loop over what they count stops at the first entry not wholly inside the file: sections
//     whose 40-byte header lies in the file, import descriptors up to the all-zero one or the
//     end of the file, thunk entries up to a 0 entry or the end of the file, name-table entries
//     up to NumberOfNames or the end of the file. No view therefore loops or allocates beyond a
//     bound set by the file's length.
//   - RvaToOffset keeps the format's 32-bit arithmetic (wrapping modulo 2^32) over the section
//     headers that lie in the file, first match in table order. It answers from a map of RVA
//     ranges built once per image, so a file with tens of thousands of section headers does not
//     make every lookup walk all of them. The positions it gives are then read as above.
// The layout is PE32's whatever the optional header's magic says.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_io.h"

namespace korvane {

class PeImage {
public:
    // Names longer than this are cut: real module and function names are far shorter, and
    // without a bound one long nameless run would be copied once per entry pointing at it.
    static constexpr std::size_t kMaxNameLength = 512;

    // Section table position relative to NT: 4-byte signature, 20-byte file header and the
    // 224-byte PE32 optional header, whatever SizeOfOptionalHeader says.
    static constexpr std::uint32_t kSectionTableOffset = 248;
    static constexpr std::uint32_t kSectionHeaderSize = 40;
    static constexpr std::uint32_t kImportDescriptorSize = 20;

    // Maps the whole file read-only. False when it cannot be opened or mapped, or is empty; the
    // previous view then stays.
    bool Open(const std::string& path);
    // Views bytes the caller keeps alive and unchanged while the image uses them.
    void Attach(std::span<const std::uint8_t> bytes);

    const std::uint8_t* data() const { return m_data; }
    std::size_t size() const { return m_size; }

    // "MZ" at 0 and "PE\0\0" at e_lfanew, both inside the file.
    bool IsPe() const;
    // e_lfanew (0 when the file is too short to hold it).
    std::uint32_t NtOffset() const { return m_nt.value_or(0); }
    // NumberOfSections widened without sign (0 when absent).
    int SectionCount() const;
    // Section headers that lie wholly in the file, at most SectionCount.
    int SectionsInFile() const { return m_sections_in_file; }
    // Position of section i's header: NT + 248 + 40 i.
    std::uint64_t SectionHeader(int i) const;
    std::uint32_t RvaToOffset(std::uint32_t rva) const;

    bool HasImports() const;
    bool HasExports() const;
    int ImportModuleCount() const { return m_import_count; }
    // Position of import descriptor j (j < ImportModuleCount, so wholly in the file).
    std::uint64_t ImportDescriptor(int j) const;
    std::optional<std::string> ImportModuleName(int j) const;
    // The first module, in table order, whose name equals `name` byte for byte; a module whose
    // name is absent goes by pe_texts::kOutsideFile, the text its tree item shows.
    std::optional<int> FindImportModule(std::string_view name) const;

    // Checked readers (little-endian): std::nullopt when any byte lies outside the file.
    std::optional<std::uint8_t> U8(std::uint64_t pos) const;
    std::optional<std::uint16_t> U16(std::uint64_t pos) const;
    std::optional<std::uint32_t> U32(std::uint64_t pos) const;
    std::optional<std::string> Name(std::uint64_t pos) const;
    // A field at NT + offset; absent also when e_lfanew is.
    std::optional<std::uint16_t> NtU16(std::uint32_t offset) const;
    std::optional<std::uint32_t> NtU32(std::uint32_t offset) const;
    std::optional<std::uint8_t> NtU8(std::uint32_t offset) const;
    // The import (1) or export (0) directory's RVA, when it lies in the file.
    std::optional<std::uint32_t> DirectoryRva(int index) const;

    bool Contains(std::uint64_t pos, std::uint64_t width) const {
        return pos <= m_size && width <= m_size - pos;
    }

private:
    // RVAs first..last (inclusive) map through section `section`'s header; RVAs in no range map
    // to themselves.
    struct RvaRange {
        std::uint32_t first;
        std::uint32_t last;
        std::uint32_t virtual_address;
        std::uint32_t raw_pointer;
    };

    void Index();
    void IndexRvaRanges();

    MappedFile m_file;
    const std::uint8_t* m_data = nullptr;
    std::size_t m_size = 0;
    std::optional<std::uint32_t> m_nt;
    int m_sections_in_file = 0;
    std::uint64_t m_import_table = 0;  // file position of the first import descriptor
    int m_import_count = 0;
    std::vector<RvaRange> m_rva_ranges;  // sorted, disjoint
};

}  // namespace korvane
