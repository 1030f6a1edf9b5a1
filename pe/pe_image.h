// PeImage: a whole PE file held in memory and the accessors its views are built on; or, for
// the listing of a file of any size, only its headers.
//
// Reading contract. The file is hostile input: every header field, table entry and name is
// read through the checked readers below, never through a raw pointer, and nothing outside the
// file's bytes is ever read.
//   - The file is read into a heap buffer, not mapped: another process truncating it while it
//     is shown cannot fault the program.
//   - PE32 (magic 0x10B) and PE32+ (0x20B) are each read by their own layout; any other magic
//     is Format() unknown and the inspector refuses it.
//   - A field that lies wholly or partly outside the file is absent: readers give
//     std::nullopt, and a view shows pe_texts::kOutsideFile.
//   - Addresses (RVAs) are read as the Windows loader maps the image: the headers at 0, each
//     section from its PointerToRawData rounded down to 512 for its SizeOfRawData rounded up to
//     FileAlignment, at most its virtual extent (VirtualSize, or SizeOfRawData when that is 0,
//     rounded up to SectionAlignment); the rest of that extent reads as zeros. An image whose
//     SectionAlignment is below the page size is mapped flat (RVA = file position), as the
//     loader requires of such images. Where sections overlap, the first in table order wins.
//     Bytes mapped from beyond the file's end, and RVAs no part of the image covers, are absent.
//   - A name (module, function, export name) is the bytes from its position up to the first
//     NUL, the end of what can be read or kMaxNameLength bytes, whichever comes first; `cut`
//     tells the last case. A name that starts outside the image is absent.
//   - Every loop over what the file counts stops at the first entry that cannot be read or at
//     the format's end marker, and entries that take file bytes are at most the file's length
//     over their size: no view loops or allocates beyond a bound set by the file's length.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pe/pe_layout.h"
#include "platform/file_buffer.h"

namespace korvane {

enum class PeFormat { unknown, pe32, pe32_plus };

struct PeName {
    std::string bytes;
    bool cut = false;  // kMaxNameLength bytes were taken without reaching the NUL
    bool operator==(const PeName&) const = default;
};

struct PeDataDirectory {
    std::uint32_t virtual_address = 0;
    std::uint32_t size = 0;
};

struct PeImportDescriptor {
    std::uint32_t original_first_thunk = 0, time_date_stamp = 0, forwarder_chain = 0, name = 0,
                  first_thunk = 0;
};

struct PeImportFunction {
    std::uint32_t thunk_rva = 0;  // the import address table slot: FirstThunk + k * entry width
    std::uint64_t value = 0;      // the entry as read from the table used
    bool by_ordinal = false;
    std::uint16_t ordinal = 0;          // by_ordinal
    std::optional<std::uint16_t> hint;  // by name, when readable
    std::optional<PeName> name;         // by name, when readable
};

struct PeExportFunction {
    std::uint32_t ordinal = 0;  // Base + index in the function address table
    std::uint32_t rva = 0;
    std::optional<PeName> name;       // the first name, in name-table order, that points here
    std::optional<PeName> forwarder;  // an RVA inside the export directory: "DLL.Function"
};

struct PeExports {
    std::uint32_t directory_rva = 0, directory_size = 0;
    // The directory's fields; absent when they cannot be read.
    std::optional<std::uint32_t> name_rva, base, number_of_functions, number_of_names,
        address_of_functions, address_of_names, address_of_name_ordinals;
    std::optional<PeName> name;
    std::vector<PeExportFunction> functions;  // ordinals in rising order; RVA 0 entries left out
};

class PeImage {
public:
    // Names longer than this are cut: real module and function names are far shorter, and
    // without a bound one long nameless run would be copied once per entry pointing at it.
    static constexpr std::size_t kMaxNameLength = 512;
    static constexpr std::uint32_t kSectionHeaderSize = 40;
    static constexpr std::uint32_t kImportDescriptorSize = 20;

    PeImage() = default;
    PeImage(PeImage&&) noexcept = default;
    PeImage& operator=(PeImage&&) noexcept = default;

    // Reads the whole file into memory (at most its first 4 GiB, all the format can address).
    // False when it cannot be opened or read, or is empty; the previous image then stays.
    bool Open(const std::string& path);
    // Views bytes the caller keeps alive and unchanged while the image uses them.
    void Attach(std::span<const std::uint8_t> bytes);
    // Reads only what the headers take from an open regular file (a descriptor that stays the
    // caller's, read at positions): the DOS header, and from e_lfanew on the NT headers, the
    // optional header and the section table, kHeaderSpan bytes at most however large the file.
    // size() is then the file's length (at most 4 GiB, as Open reads) and data() is null: the
    // position readers, the header fields, the sections, the data directories and RvaToOffset
    // answer as for the whole file, while a read of any other file byte (ReadRva, names) finds
    // it absent and imports are not indexed. This is all the listing needs to find its code,
    // which it then reads block by block. False when the file cannot be read or is empty.
    bool OpenHeaders(int fd);
    // Bytes from e_lfanew on that OpenHeaders reads: the NT signature and file header, the
    // largest optional header SizeOfOptionalHeader can state, and 65,535 section headers.
    static constexpr std::uint64_t kHeaderSpan =
        pe_layout::nt::optional_header + 0xFFFFu + 0xFFFFull * kSectionHeaderSize;

    // The whole file; null for an image of its headers only.
    const std::uint8_t* data() const { return m_data; }
    std::size_t size() const { return m_size; }
    bool HeadersOnly() const { return m_headers_only; }

    // "MZ" at 0 and "PE\0\0" at e_lfanew, both inside the file.
    bool IsPe() const;
    PeFormat Format() const { return m_format; }
    bool Is64() const { return m_format == PeFormat::pe32_plus; }
    std::optional<std::uint16_t> Magic() const;
    // e_lfanew (0 when the file is too short to hold it).
    std::uint32_t NtOffset() const { return m_nt.value_or(0); }
    std::uint64_t OptionalHeaderOffset() const {
        return std::uint64_t{NtOffset()} + pe_layout::nt::optional_header;
    }
    // An optional-header field by the image's layout; absent outside the file or when the
    // layout has no such field (BaseOfData in PE32+). An unknown magic is read as PE32.
    std::optional<std::uint64_t> Opt(pe_layout::Opt field) const;
    std::optional<std::uint32_t> Opt32(pe_layout::Opt field) const;

    // NumberOfSections widened without sign (0 when absent).
    int SectionCount() const;
    // Section headers that lie wholly in the file, at most SectionCount.
    int SectionsInFile() const { return m_sections_in_file; }
    // Position of section i's header: right after the optional header, as SizeOfOptionalHeader
    // gives its length.
    std::uint64_t SectionHeader(int i) const;
    std::uint64_t SectionTable() const { return m_section_table; }

    // Data directories the header declares: min(NumberOfRvaAndSizes, 16), fewer when the table
    // ends with the file.
    int DataDirectoryCount() const;
    std::optional<PeDataDirectory> DataDirectory(int index) const;

    // The file position an RVA is loaded from; absent for zero-filled bytes, for an RVA no part
    // of the image covers and for positions at or past the file's end.
    std::optional<std::uint64_t> RvaToOffset(std::uint32_t rva) const;
    // Reads `n` bytes at an RVA as the loaded image holds them (file bytes and zero fill);
    // false when any of them is absent.
    bool ReadRva(std::uint32_t rva, std::size_t n, std::uint8_t* out) const;
    std::optional<std::uint16_t> RvaU16(std::uint32_t rva) const;
    std::optional<std::uint32_t> RvaU32(std::uint32_t rva) const;
    std::optional<std::uint64_t> RvaU64(std::uint32_t rva) const;
    std::optional<PeName> RvaName(std::uint32_t rva) const;

    // Imports. HasImports: the import directory is declared with an RVA other than 0.
    // ImportsReadable: its first descriptor can be read (false also without imports).
    bool HasImports() const;
    bool ImportsReadable() const { return m_imports_readable; }
    bool HasExports() const;
    // Descriptors up to the loader's end of the list: the first one whose Name or FirstThunk
    // is 0, or one that cannot be read.
    int ImportModuleCount() const { return static_cast<int>(m_imports.size()); }
    const PeImportDescriptor& ImportDescriptor(int j) const {
        return m_imports[static_cast<std::size_t>(j)];
    }
    std::optional<std::string> ImportModuleName(int j) const;
    std::optional<PeName> ImportModuleNameRead(int j) const;
    // The first module, in table order, whose name equals `name` byte for byte; a module whose
    // name is absent goes by pe_texts::kOutsideFile.
    std::optional<int> FindImportModule(std::string_view name) const;
    // The RVA of the entry table descriptor j's functions are read from: OriginalFirstThunk,
    // or FirstThunk when that is 0 or leads nowhere readable (the loader binds through the
    // import address table either way).
    std::uint32_t ImportTableRva(int j) const;
    // Descriptor j's entries up to the 0 entry or the first one that cannot be read.
    std::vector<PeImportFunction> ImportFunctions(int j) const;

    // The export directory; with `functions`, every exported ordinal as well.
    std::optional<PeExports> Exports(bool functions = true) const;

    // Checked readers of file positions (little-endian): std::nullopt when any byte lies
    // outside the file.
    std::optional<std::uint8_t> U8(std::uint64_t pos) const;
    std::optional<std::uint16_t> U16(std::uint64_t pos) const;
    std::optional<std::uint32_t> U32(std::uint64_t pos) const;
    std::optional<std::uint64_t> U64(std::uint64_t pos) const;
    // A field at NT + offset; absent also when e_lfanew is.
    std::optional<std::uint16_t> NtU16(std::uint32_t offset) const;
    std::optional<std::uint32_t> NtU32(std::uint32_t offset) const;

    // Whether [pos, pos + width) lies in the file.
    bool Contains(std::uint64_t pos, std::uint64_t width) const {
        return pos <= m_size && width <= m_size - pos;
    }

private:
    // RVAs [first, end) that the loaded image holds: file bytes from `offset` on, or zeros.
    struct Region {
        std::uint64_t first;
        std::uint64_t end;
        bool zeros;
        std::uint64_t offset;
    };

    // Bytes of the file held in memory: the whole file, or a header image's two pieces.
    struct Piece {
        std::uint64_t pos = 0;
        std::uint64_t size = 0;
        const std::uint8_t* bytes = nullptr;
    };
    // The held bytes [pos, pos + width), or null when any of them is not held (or not in the
    // file).
    const std::uint8_t* Held(std::uint64_t pos, std::uint64_t width) const;
    // The held bytes from pos on, and how many follow in one piece; null when pos is not held.
    const std::uint8_t* HeldRun(std::uint64_t pos, std::uint64_t& count) const;

    void Index();
    void IndexRegions();
    void IndexImports();
    const Region* RegionOf(std::uint64_t rva) const;

    FileBuffer m_file;
    std::vector<std::uint8_t> m_dos_header, m_nt_headers;  // a header image's pieces
    const std::uint8_t* m_data = nullptr;
    std::size_t m_size = 0;
    bool m_headers_only = false;
    Piece m_pieces[2];
    int m_piece_count = 0;
    std::optional<std::uint32_t> m_nt;
    PeFormat m_format = PeFormat::unknown;
    std::uint64_t m_section_table = 0;
    int m_sections_in_file = 0;
    std::vector<Region> m_regions;  // sorted, disjoint
    bool m_imports_readable = false;
    std::vector<PeImportDescriptor> m_imports;
};

}  // namespace korvane
