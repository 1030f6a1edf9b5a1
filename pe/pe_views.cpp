/*
 * Formats the headers, sections, imports and exports of a PE image as label/value rows. Each view
 * reads its fields from the PeImage as optionals, and the small helpers at the top turn a missing
 * value into the outside-file text, so a truncated header keeps its rows instead of losing them.
 * Imports take two views, the modules first and then the functions of one module by its index. The
 * exports by name are read here straight from the directory's tables, while those by ordinal come
 * from the list that PeImage builds. Nothing is kept between calls.
 */
#include "pe/pe_views.h"

#include "pe/pe_format.h"
#include "pe/pe_layout.h"
#include "pe/pe_texts.h"

namespace korvane {
namespace {

namespace t = pe_texts;
using pe_format::or_outside;
using pe_layout::Opt;

// T is deduced from the optional, so one helper serves fields of different widths, and the lambda
// lets the matching pe_format::hex be chosen for each.
template <class T>
std::string hex(const std::optional<T>& v) {
    return or_outside(v, [](T x) { return pe_format::hex(x); });
}
std::string signed_decimal(const std::optional<std::uint32_t>& v) {
    return or_outside(v, pe_format::signed_decimal);
}
template <class T>
std::string unsigned_decimal(const std::optional<T>& v) {
    return or_outside(v, [](T x) { return std::to_string(x); });
}
template <class T>
std::string version(const std::optional<T>& major, const std::optional<T>& minor) {
    // Half a version is not shown: if either number is missing, the whole value reads as outside
    // the file.
    return major && minor ? pe_format::version(static_cast<std::uint32_t>(*major),
                                               static_cast<std::uint32_t>(*minor))
                          : std::string(t::kOutsideFile);
}

namespace nt = pe_layout::nt;

// Base plus an index, as "%d" prints the 32-bit sum.
std::string ordinal_text(std::uint32_t base, std::uint32_t index) {
    // The sum wraps at 32 bits. Base 1 and index 4 give "5"; base 0xFFFFFFFF and index 2 give "1".
    return pe_format::signed_decimal(base + index);
}

}  // namespace

PeRows DescribeDosHeader(const PeImage& image) {
    return {{t::kNtHeaderOffset, hex(image.U32(pe_layout::e_lfanew))}};
}

PeRows DescribeFileHeader(const PeImage& image) {
    // Kept as optionals because a stored zero is a value to be looked up, and only a field that
    // cannot be read may show the outside-file text.
    const auto machine = image.NtU16(nt::machine);
    const auto characteristics = image.NtU16(nt::characteristics);
    return {
        {t::kCpu, machine ? t::text_for(t::kMachines, *machine) : t::kOutsideFile},
        {t::kSectionCount, unsigned_decimal(image.NtU16(nt::number_of_sections))},
        {t::kOptionalSize, unsigned_decimal(image.NtU16(nt::size_of_optional_header))},
        {t::kFileType, characteristics ? t::flags_text(t::kFileTypes, *characteristics, t::kUnknown)
                                       : std::string(t::kOutsideFile)},
        {t::kTimeStamp, or_outside(image.NtU32(nt::time_date_stamp), pe_format::utc_time)},
    };
}

PeRows DescribeOptionalHeader(const PeImage& image) {
    const auto field = [&](Opt f) { return image.Opt(f); };
    const auto subsystem = image.Opt32(Opt::Subsystem);
    // PE32+ has no BaseOfData, since its wider ImageBase takes that place. The row then says the
    // field is not in the layout, which differs from being outside the file.
    const bool wide = image.Is64();
    PeRows rows = {
        {t::kLinkerVersion,
         version(field(Opt::MajorLinkerVersion), field(Opt::MinorLinkerVersion))},
        {t::kCodeSize, hex(field(Opt::SizeOfCode))},
        {t::kInitializedDataSize, hex(field(Opt::SizeOfInitializedData))},
        {t::kUninitializedDataSize, hex(field(Opt::SizeOfUninitializedData))},
        {t::kEntryPoint, hex(field(Opt::AddressOfEntryPoint))},
        {t::kBaseOfCode, hex(field(Opt::BaseOfCode))},
        {t::kBaseOfData, wide ? std::string(t::kNotInLayout) : hex(field(Opt::BaseOfData))},
        {t::kImageBase, hex(field(Opt::ImageBase))},
        {t::kSectionAlignment, hex(field(Opt::SectionAlignment))},
        {t::kFileAlignment, hex(field(Opt::FileAlignment))},
        {t::kOsVersion,
         version(field(Opt::MajorOperatingSystemVersion), field(Opt::MinorOperatingSystemVersion))},
        {t::kImageVersion, version(field(Opt::MajorImageVersion), field(Opt::MinorImageVersion))},
        {t::kSubsystemVersion,
         version(field(Opt::MajorSubsystemVersion), field(Opt::MinorSubsystemVersion))},
        {t::kImageSize, hex(field(Opt::SizeOfImage))},
        {t::kHeadersSize, hex(field(Opt::SizeOfHeaders))},
        // Unsigned: a checksum is no signed quantity.
        {t::kCheckSum, unsigned_decimal(field(Opt::CheckSum))},
        {t::kSubsystem, subsystem ? t::text_for(t::kSubsystems, *subsystem) : t::kOutsideFile},
    };
    const std::optional<std::uint32_t> dll = image.Opt32(Opt::DllCharacteristics);
    // Without the field in the file, its bit cannot be said to be set.
    if (dll.value_or(0) & 1) rows.push_back({t::kDllMainWhen, t::kDllMainFirstLoad});

    const std::optional<std::uint16_t> magic = image.Magic();
    // The format name follows Is64() rather than the magic itself, so the raw magic is added in
    // parentheses to show what the file really holds.
    rows.push_back(
        {t::kOptionalFormat, magic ? std::string(wide ? t::kFormatPe32Plus : t::kFormatPe32) +
                                         " (" + pe_format::hex(*magic) + ")"
                                   : std::string(t::kOutsideFile)});
    rows.push_back({t::kWin32Version, hex(field(Opt::Win32VersionValue))});
    rows.push_back({t::kStackReserve, hex(field(Opt::SizeOfStackReserve))});
    rows.push_back({t::kStackCommit, hex(field(Opt::SizeOfStackCommit))});
    rows.push_back({t::kHeapReserve, hex(field(Opt::SizeOfHeapReserve))});
    rows.push_back({t::kHeapCommit, hex(field(Opt::SizeOfHeapCommit))});
    rows.push_back({t::kLoaderFlags, hex(field(Opt::LoaderFlags))});
    // The raw value precedes the flag texts, so bits that have no text can still be seen.
    rows.push_back({t::kDllCharacteristics, dll ? pe_format::hex(*dll) + " " +
                                                      t::flags_text(t::kDllFlags, *dll, t::kNoFlags)
                                                : std::string(t::kOutsideFile)});
    // This is the count as stored in the header; the loop below goes by DataDirectoryCount()
    // instead.
    rows.push_back({t::kDirectoryCount, unsigned_decimal(field(Opt::NumberOfRvaAndSizes))});
    for (int i = 0; i < image.DataDirectoryCount(); ++i) {
        // Dereferenced without a test, and i also indexes kDirectoryNames, so both rely on
        // DataDirectoryCount() staying within the readable directories and the name table.
        const PeDataDirectory dir = *image.DataDirectory(i);
        rows.push_back(
            {std::string(t::kDirectoryPrefix) + std::to_string(i) + " " + t::kDirectoryNames[i],
             pe_format::hex(dir.virtual_address) + t::kDirectorySize + pe_format::hex(dir.size)});
    }
    return rows;
}

PeRows DescribeSection(const PeImage& image, int n) {
    namespace s = pe_layout::sec;
    const std::uint64_t header = image.SectionHeader(n);
    std::optional<PeName> section_name;
    // All eight bytes must be in the file before the pointer is used. Otherwise section_name stays
    // empty as an optional, which is distinct from a name of length zero.
    if (image.Contains(header, 8)) {
        const auto* field = reinterpret_cast<const char*>(image.data() + header);
        std::size_t length = 0;
        while (length < 8 && field[length]) ++length;  // all eight used: no terminator
        section_name = PeName{std::string(field, length)};
    }
    // Each field is read by itself, so a header cut off partway still shows the fields before the
    // cut.
    return {
        {t::kSectionName, pe_format::shown_name(section_name)},
        {t::kSectionCharacteristics, hex(image.U32(header + s::characteristics))},
        {t::kSectionVirtualAddress, hex(image.U32(header + s::virtual_address))},
        {t::kSectionRawPointer, hex(image.U32(header + s::pointer_to_raw_data))},
        {t::kSectionRelocations, unsigned_decimal(image.U16(header + s::number_of_relocations))},
        {t::kSectionVirtualSize, hex(image.U32(header + s::virtual_size))},
        {t::kSectionRawSize, hex(image.U32(header + s::size_of_raw_data))},
        {t::kSectionRelocationPointer, hex(image.U32(header + s::pointer_to_relocations))},
        {t::kSectionLinePointer, hex(image.U32(header + s::pointer_to_linenumbers))},
        {t::kSectionLines, unsigned_decimal(image.U16(header + s::number_of_linenumbers))},
    };
}

PeRows DescribeImportModules(const PeImage& image) {
    if (!image.HasImports()) return {{t::kNoImports, ""}};
    // A directory whose first descriptor cannot be read is not one without modules.
    if (!image.ImportsReadable())
        return {{std::string(t::kImportModuleTotal) + t::kOutsideFile, ""}};
    const int count = image.ImportModuleCount();
    PeRows rows;
    // One row more than the modules, for the total. Module j therefore stands at row j + 1.
    rows.reserve(static_cast<std::size_t>(count) + 1);
    rows.push_back({t::kImportModuleTotal + std::to_string(count), ""});
    for (int j = 0; j < count; ++j)
        rows.push_back({pe_format::shown_name(image.ImportModuleNameRead(j)), ""});
    return rows;
}

PeRows DescribeImportFunctions(const PeImage& image, int j) {
    PeRows rows;
    for (const PeImportFunction& f : image.ImportFunctions(j)) {
        // Goes to exactly one of the two rows below, so it can be moved in either. An import by
        // ordinal has its number as the value; one by name has the hint in the label and the name
        // as the value.
        std::string detail = t::kThunkRvaPrefix + pe_format::hex(f.thunk_rva);
        if (f.by_ordinal)
            rows.push_back({t::kByOrdinal, std::to_string(f.ordinal), std::move(detail)});
        else
            rows.push_back({t::kFunctionHint + unsigned_decimal(f.hint),
                            pe_format::shown_name(f.name), std::move(detail)});
    }
    return rows;
}

PeRows DescribeExportDirectory(const PeImage& image) {
    // Only the directory's own fields are used here, none of the exported functions. Base and the
    // two counts are printed as signed, so a count of 0xFFFFFFFF reads "-1".
    const std::optional<PeExports> e = image.Exports(false);
    if (!e) return {{t::kNoExports, ""}};
    return {
        {t::kExportName, pe_format::shown_name(e->name)},
        {t::kExportBase, signed_decimal(e->base)},
        {t::kExportFunctionCount, signed_decimal(e->number_of_functions)},
        {t::kExportNameCount, signed_decimal(e->number_of_names)},
        {t::kExportFunctionTable, hex(e->address_of_functions)},
        {t::kExportNameTable, hex(e->address_of_names)},
        {t::kExportOrdinalTable, hex(e->address_of_name_ordinals)},
    };
}

PeRows DescribeNameExports(const PeImage& image) {
    if (!image.HasExports()) return {{t::kNoExports, ""}};
    // HasExports() above is what allows this dereference.
    const std::uint32_t dir = image.DataDirectory(pe_layout::kDirExport)->virtual_address;
    // Reads a directory field at a byte offset. The test comes before the addition because a
    // wrapped sum would read from the start of the image: with dir 0xFFFFFFF0, offset 16 would
    // wrap to 0.
    const auto field = [&](std::uint32_t offset) -> std::optional<std::uint32_t> {
        if (dir > UINT32_MAX - offset) return std::nullopt;
        return image.RvaU32(dir + offset);
    };
    // An unreadable name count is taken as 0 and gives no rows.
    const std::uint32_t count = field(24).value_or(0);
    const std::optional<std::uint32_t> base = field(16), names = field(32), ordinals = field(36);
    PeRows rows;
    // Without the name table there is nothing to list. A missing Base or ordinal table costs only
    // the ordinals, and the names are still shown.
    if (!names) return rows;
    // Sections can map the same file bytes many times: no more rows than the file holds.
    for (std::uint64_t i = 0; i < count && rows.size() <= image.size() / 4; ++i) {
        // Computed in 64 bits so that it cannot wrap, then limited so that all four bytes of the
        // entry have 32-bit RVAs. With names at 0xFFFFFFF8, entries 0 and 1 pass and entry 2 ends
        // the loop.
        const std::uint64_t at = *names + 4 * i;
        if (at > UINT32_MAX - 3) break;
        const std::optional<std::uint32_t> entry = image.RvaU32(static_cast<std::uint32_t>(at));
        if (!entry) break;  // the name table ends with the image
        // Each row costs at least four file bytes (zero-filled entries stop the table).
        if (*entry == 0 && !image.RvaToOffset(static_cast<std::uint32_t>(at))) break;
        // The ordinal table runs parallel to the name table with two-byte entries. For i = 3,
        // names at 0x2000 and ordinals at 0x3000, the name's RVA is at 0x200C and its index at
        // 0x3006. That index counts from Base, so index 4 with Base 1 is ordinal 5.
        const std::uint64_t index_at = ordinals ? *ordinals + 2 * i : 0;
        const std::optional<std::uint16_t> index =
            ordinals && index_at <= UINT32_MAX - 1
                ? image.RvaU16(static_cast<std::uint32_t>(index_at))
                : std::nullopt;
        std::string ordinal =
            base && index ? ordinal_text(*base, *index) : std::string(t::kOutsideFile);
        rows.push_back({std::move(ordinal), pe_format::shown_name(image.RvaName(*entry))});
    }
    return rows;
}

PeRows DescribeOrdinalExports(const PeImage& image) {
    const std::optional<PeExports> e = image.Exports();
    if (!e) return {{t::kNoExports, ""}};
    PeRows rows;
    rows.reserve(e->functions.size());
    for (const PeExportFunction& f : e->functions) {
        // An export without a name leaves this empty, and the two separating spaces are added only
        // after a name, so unnamed rows begin directly with the RVA or arrow.
        std::string value = f.name ? pe_format::shown_name(f.name) : std::string();
        if (!value.empty()) value += "  ";
        // A forwarder's RVA leads to the text naming its target, not to code, so the target is
        // shown in its place.
        value += f.forwarder ? t::kForwarderArrow + pe_format::shown_name(f.forwarder)
                             : pe_format::hex(f.rva);
        rows.push_back({std::to_string(f.ordinal), std::move(value)});
    }
    return rows;
}

}  // namespace korvane
