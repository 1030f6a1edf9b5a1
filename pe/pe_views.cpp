/*
 * Turns the headers, sections, imports and exports of a PE image into label/value rows, one
 * function per view. Fields come from the image's checked readers as optionals, and the small
 * helpers at the top turn an absent one into kOutsideFile, so a truncated file still yields its
 * rows. Import and export views go from RVA to file position through RvaToOffset, and read what
 * lies there with the same checks. The functions keep no state between calls, so views can be
 * asked for in any order.
 */
#include "pe/pe_views.h"

#include "pe/pe_format.h"
#include "pe/pe_layout.h"
#include "pe/pe_texts.h"

namespace korvane {
namespace {

namespace t = pe_texts;
using pe_format::or_outside;

std::string hex(const std::optional<std::uint32_t>& v) {
    return or_outside(v, pe_format::hex);
}
std::string signed_decimal(const std::optional<std::uint32_t>& v) {
    return or_outside(v, pe_format::signed_decimal);
}
template <class T>
std::string unsigned_decimal(const std::optional<T>& v) {
    return or_outside(v, [](T x) { return std::to_string(x); });
}
// Both halves must be present: with only the major number in the file, the whole version shows as
// kOutsideFile, not half a value.
template <class T>
std::string version(const std::optional<T>& major, const std::optional<T>& minor) {
    return major && minor ? pe_format::version(*major, *minor) : std::string(t::kOutsideFile);
}
std::string name(const std::optional<std::string>& text) {
    return text.value_or(t::kOutsideFile);
}

namespace nt = pe_layout::nt;

// Fields of the export directory.
namespace ex {
constexpr std::uint32_t name = 12, base = 16, number_of_functions = 20, number_of_names = 24,
                        address_of_functions = 28, address_of_names = 32,
                        address_of_name_ordinals = 36;
}  // namespace ex

// Gives the export directory's file position, or nothing when there are no exports. The
// dereference relies on HasExports being true only when the directory's RVA could be read.
std::optional<std::uint64_t> ExportDirectory(const PeImage& image) {
    if (!image.HasExports()) return std::nullopt;
    return image.RvaToOffset(*image.DirectoryRva(0));
}

// The position an RVA field leads to, when the field itself is in the file.
std::optional<std::uint64_t> Follow(const PeImage& image, const std::optional<std::uint32_t>& rva) {
    if (!rva) return std::nullopt;
    // The position may still lie past the end of the file; callers pass it to checked readers,
    // which then report the value as absent.
    return image.RvaToOffset(*rva);
}

}  // namespace

PeRows DescribeDosHeader(const PeImage& image) {
    return {{t::kNtHeaderOffset, hex(image.U32(pe_layout::e_lfanew))}};
}

// The type lookup compares the whole Characteristics word, not its bits: 0x0002 gives the EXE
// text, while 0x0102 matches no entry and gives kUnknown.
PeRows DescribeFileHeader(const PeImage& image) {
    const auto machine = image.NtU16(nt::machine);
    const auto characteristics = image.NtU16(nt::characteristics);
    return {
        {t::kCpu, machine ? t::text_for(t::kMachines, *machine) : t::kOutsideFile},
        {t::kSectionCount, unsigned_decimal(image.NtU16(nt::number_of_sections))},
        {t::kOptionalSize, unsigned_decimal(image.NtU16(nt::size_of_optional_header))},
        {t::kFileType,
         characteristics ? t::text_for(t::kFileTypes, *characteristics) : t::kOutsideFile},
    };
}

PeRows DescribeOptionalHeader(const PeImage& image) {
    const auto subsystem = image.NtU16(nt::subsystem);
    PeRows rows = {
        {t::kLinkerVersion, version(image.NtU8(nt::major_linker), image.NtU8(nt::minor_linker))},
        {t::kCodeSize, hex(image.NtU32(nt::size_of_code))},
        {t::kInitializedDataSize, hex(image.NtU32(nt::size_of_initialized_data))},
        {t::kUninitializedDataSize, hex(image.NtU32(nt::size_of_uninitialized_data))},
        {t::kEntryPoint, hex(image.NtU32(nt::address_of_entry_point))},
        {t::kBaseOfCode, hex(image.NtU32(nt::base_of_code))},
        {t::kBaseOfData, hex(image.NtU32(nt::base_of_data))},
        {t::kImageBase, hex(image.NtU32(nt::image_base))},
        {t::kSectionAlignment, hex(image.NtU32(nt::section_alignment))},
        {t::kFileAlignment, hex(image.NtU32(nt::file_alignment))},
        {t::kOsVersion, version(image.NtU16(nt::major_os), image.NtU16(nt::minor_os))},
        {t::kImageVersion, version(image.NtU16(nt::major_image), image.NtU16(nt::minor_image))},
        {t::kSubsystemVersion,
         version(image.NtU16(nt::major_subsystem), image.NtU16(nt::minor_subsystem))},
        {t::kImageSize, hex(image.NtU32(nt::size_of_image))},
        {t::kHeadersSize, hex(image.NtU32(nt::size_of_headers))},
        {t::kCheckSum, signed_decimal(image.NtU32(nt::check_sum))},
        {t::kSubsystem, subsystem ? t::text_for(t::kSubsystems, *subsystem) : t::kOutsideFile},
    };
    // Without the field in the file, its bit cannot be said to be set.
    if (image.NtU16(nt::dll_characteristics).value_or(0) & 1)
        rows.push_back({t::kDllMainWhen, t::kDllMainFirstLoad});
    return rows;
}

PeRows DescribeSection(const PeImage& image, int n) {
    // For a section header past the end of the file this is still a plain number, and each field
    // below is checked separately. A header cut after 24 bytes shows its name, sizes, address and
    // raw pointer, but not its relocation count or characteristics.
    const std::uint64_t header = image.SectionHeader(n);
    std::optional<std::string> section_name;
    // This check has to come before the raw pointer is formed, as the loop below reads the bytes
    // directly and not through a checked reader. A name such as ".text" followed by three NULs
    // gives a length of 5.
    if (image.Contains(header, 8)) {
        const auto* field = reinterpret_cast<const char*>(image.data() + header);
        std::size_t length = 0;
        while (length < 8 && field[length]) ++length;  // all eight used: no terminator
        section_name.emplace(field, length);
    }
    return {
        {t::kSectionName, name(section_name)},
        {t::kSectionCharacteristics, hex(image.U32(header + 36))},
        {t::kSectionVirtualAddress, hex(image.U32(header + 12))},
        {t::kSectionRawPointer, hex(image.U32(header + 20))},
        {t::kSectionRelocations, unsigned_decimal(image.U16(header + 32))},
        {t::kSectionVirtualSize, hex(image.U32(header + 8))},
        {t::kSectionRawSize, hex(image.U32(header + 16))},
    };
}

PeRows DescribeImportModules(const PeImage& image) {
    if (!image.HasImports()) return {{t::kNoImports, ""}};
    const int count = image.ImportModuleCount();
    PeRows rows;
    rows.reserve(static_cast<std::size_t>(count) + 1);
    // The total is part of the label and the value stays empty, as in the module rows below, where
    // the name also stands in the first column.
    rows.push_back({t::kImportModuleTotal + std::to_string(count), ""});
    for (int j = 0; j < count; ++j) rows.push_back({name(image.ImportModuleName(j)), ""});
    return rows;
}

PeRows DescribeImportFunctions(const PeImage& image, int j) {
    // Beyond rejecting a bad index, this makes the two dereferences below valid: descriptors below
    // ImportModuleCount lie wholly in the file, so their fields at 0 and 16 can be read.
    if (j < 0 || j >= image.ImportModuleCount()) return {};
    const std::uint64_t descriptor = image.ImportDescriptor(j);
    const std::uint32_t original_first_thunk = *image.U32(descriptor);
    const std::uint32_t first_thunk = *image.U32(descriptor + 16);
    // The lookup table is preferred because a bound image's FirstThunk holds addresses in place of
    // name RVAs; FirstThunk serves only when the first field is 0.
    const std::uint64_t table =
        image.RvaToOffset(original_first_thunk ? original_first_thunk : first_thunk);
    PeRows rows;
    // The position is 64-bit and grows by 4 each time, so it cannot wrap back into the file. A
    // table with no 0 entry therefore stops at the first entry that does not fit.
    for (std::uint64_t at = table;; at += 4) {
        const std::optional<std::uint32_t> entry = image.U32(at);
        if (!entry || *entry == 0) break;  // the 0 entry, or the end of the file
        // The top bit marks an import by ordinal, with the number in the low 16 bits: 0x80000010
        // shows as 16. Such an entry holds no RVA, so it must not reach the name lookup below.
        if (*entry & 0x80000000u) {
            rows.push_back({t::kByOrdinal, std::to_string(*entry & 0xFFFF)});
            continue;
        }
        // The record is a 16-bit hint followed by the name, hence record + 2. Either part may be
        // absent without dropping the row.
        const std::uint64_t record = image.RvaToOffset(*entry);
        rows.push_back(
            {t::kFunctionHint + unsigned_decimal(image.U16(record)), name(image.Name(record + 2))});
    }
    return rows;
}

PeRows DescribeExportDirectory(const PeImage& image) {
    const std::optional<std::uint64_t> dir = ExportDirectory(image);
    if (!dir) return {{t::kNoExports, ""}};
    // Two steps can fail here: the RVA field may lie outside the file, or the name it leads to
    // may. Both end in the same kOutsideFile text.
    const std::optional<std::uint64_t> module_name = Follow(image, image.U32(*dir + ex::name));
    return {
        {t::kExportName, name(module_name ? image.Name(*module_name) : std::nullopt)},
        {t::kExportBase, signed_decimal(image.U32(*dir + ex::base))},
        {t::kExportFunctionCount, signed_decimal(image.U32(*dir + ex::number_of_functions))},
        {t::kExportNameCount, signed_decimal(image.U32(*dir + ex::number_of_names))},
        {t::kExportFunctionTable, hex(image.U32(*dir + ex::address_of_functions))},
        {t::kExportNameTable, hex(image.U32(*dir + ex::address_of_names))},
        {t::kExportOrdinalTable, hex(image.U32(*dir + ex::address_of_name_ordinals))},
    };
}

PeRows DescribeNameExports(const PeImage& image) {
    const std::optional<std::uint64_t> dir = ExportDirectory(image);
    if (!dir) return {{t::kNoExports, ""}};
    // An absent count becomes 0 and gives an empty list, while an absent base only blanks the
    // ordinals and keeps the names.
    const std::uint32_t count = image.U32(*dir + ex::number_of_names).value_or(0);
    const std::optional<std::uint32_t> base = image.U32(*dir + ex::base);
    const std::optional<std::uint64_t> names =
        Follow(image, image.U32(*dir + ex::address_of_names));
    const std::optional<std::uint64_t> ordinals =
        Follow(image, image.U32(*dir + ex::address_of_name_ordinals));
    PeRows rows;
    if (!names) return rows;
    for (std::uint32_t i = 0; i < count; ++i) {
        // Widening i before multiplying matters for large claimed counts: in 32 bits, 4 *
        // 0x40000000 would wrap to 0 and read the table from its start again.
        const std::optional<std::uint32_t> entry = image.U32(*names + 4 * std::uint64_t{i});
        if (!entry) break;  // the name table ends with the file
        const std::optional<std::uint16_t> index =
            ordinals ? image.U16(*ordinals + 2 * std::uint64_t{i}) : std::nullopt;
        // The name's table entry is an index into the function table, and adding the base gives
        // the ordinal: base 1 and index 4 show as 5. The sum is unsigned, so a huge base wraps and
        // does not overflow.
        std::string ordinal = base && index ? pe_format::signed_decimal(*base + *index)
                                            : std::string(t::kOutsideFile);
        rows.push_back({std::move(ordinal), name(image.Name(image.RvaToOffset(*entry)))});
    }
    return rows;
}

}  // namespace korvane
