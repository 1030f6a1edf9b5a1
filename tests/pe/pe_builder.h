// Small PE images built in the tests, field by field: headers, sections, an import section
// (".idata") and an export section (".edata") laid out as a linker lays them out. Every value
// can be set, and the bytes can be patched afterwards for the hostile shapes.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "pe/pe_info_row.h"

namespace korvane {
// Rows print as text in failure messages.
inline void PrintTo(const PeInfoRow& row, std::ostream* os) {
    *os << "{\"" << row.label << "\", \"" << row.value << "\"";
    if (!row.detail.empty()) *os << ", \"" << row.detail << "\"";
    *os << "}";
}
}  // namespace korvane

namespace korvane::test {

using Bytes = std::vector<std::uint8_t>;

// Writing past the end grows the buffer, and resize fills the gap with zeros. The other put
// functions all end here, so fields can be written in any order and those skipped read as zero.
inline void put8(Bytes& b, std::size_t at, std::uint8_t v) {
    if (b.size() < at + 1) b.resize(at + 1);
    b[at] = v;
}
// The low byte goes first whatever the host's byte order: 0x5A4D becomes 4D 5A, the letters "MZ".
inline void put16(Bytes& b, std::size_t at, std::uint16_t v) {
    put8(b, at, static_cast<std::uint8_t>(v));
    put8(b, at + 1, static_cast<std::uint8_t>(v >> 8));
}
inline void put32(Bytes& b, std::size_t at, std::uint32_t v) {
    put16(b, at, static_cast<std::uint16_t>(v));
    put16(b, at + 2, static_cast<std::uint16_t>(v >> 16));
}
inline void put64(Bytes& b, std::size_t at, std::uint64_t v) {
    put32(b, at, static_cast<std::uint32_t>(v));
    put32(b, at + 4, static_cast<std::uint32_t>(v >> 32));
}
// Pass nul = false for fixed-width fields, where a terminator could spill into the next field, as
// after a section name that fills all 8 bytes.
inline void put_text(Bytes& b, std::size_t at, const std::string& text, bool nul = true) {
    for (std::size_t i = 0; i < text.size(); ++i)
        put8(b, at + i, static_cast<std::uint8_t>(text[i]));
    if (nul) put8(b, at + text.size(), 0);
}
// Unlike the put functions this doesn't grow or check the buffer: at + 3 must lie inside it. The
// top byte is cast before the shift because a byte of 0x80 or more, promoted to int, would run
// into the sign bit.
inline std::uint32_t get32(const Bytes& b, std::size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
// Rounds up to a multiple of a, which need not be a power of two: 0x1F0 with 0x200 gives 0x200,
// and 0x200 stays. An alignment of 0 leaves v as it is instead of dividing by zero. The sum wraps
// for v near the 32-bit limit.
inline std::uint32_t align_up(std::uint32_t v, std::uint32_t a) {
    return a ? (v + a - 1) / a * a : v;
}

struct TestSection {
    // The constructor sets each field, so its default arguments are the ones that count; the
    // initializers on the fields below don't take effect. Change both together.
    TestSection(std::string name_, Bytes data_, std::uint32_t characteristics_ = 0x60000020,
                std::uint16_t relocations_ = 0, std::optional<std::uint32_t> virtual_size_ = {},
                std::optional<std::uint32_t> virtual_address_ = {},
                std::optional<std::uint32_t> raw_pointer_ = {},
                std::optional<std::uint32_t> raw_size_ = {})
        : name(std::move(name_)),
          data(std::move(data_)),
          characteristics(characteristics_),
          relocations(relocations_),
          virtual_size(virtual_size_),
          virtual_address(virtual_address_),
          raw_pointer(raw_pointer_),
          raw_size(raw_size_) {}
    std::string name;  // up to 8 bytes
    // When empty, the section gets a header but Build copies no bytes for it.
    Bytes data;
    std::uint32_t characteristics = 0x60000020;
    std::uint16_t relocations = 0;
    std::optional<std::uint32_t> virtual_size;     // default: data size
    // An override also moves the sections after it, since their default address is counted from
    // this one.
    std::optional<std::uint32_t> virtual_address;  // default: after the previous section
    std::optional<std::uint32_t> raw_pointer;      // default: after the previous section
    // Changes the header field only. The room kept in the file follows data.size(), so the two can
    // disagree on purpose.
    std::optional<std::uint32_t> raw_size;         // default: data size, file-aligned
};

struct ImportEntry {
    ImportEntry(bool by_ordinal_, std::uint16_t number_, std::string name_ = {})
        : by_ordinal(by_ordinal_), number(number_), name(std::move(name_)) {}
    bool by_ordinal = false;
    std::uint16_t number = 0;  // the ordinal, or the hint of a named entry
    std::string name;
};
struct ImportModule {
    ImportModule(std::string name_, std::vector<ImportEntry> entries_,
                 bool first_thunk_only_ = false)
        : name(std::move(name_)),
          entries(std::move(entries_)),
          first_thunk_only(first_thunk_only_) {}
    std::string name;
    std::vector<ImportEntry> entries;
    bool first_thunk_only = false;  // OriginalFirstThunk 0, as old linkers left it
};

struct TestExports {
    std::string module_name;
    std::uint32_t base = 1;
    std::uint32_t function_count = 0;
    // Written in the order given, without sorting. The index counts from 0 and excludes base: with
    // base 1, index 2 is ordinal 3. It isn't checked against function_count.
    std::vector<std::pair<std::string, std::uint16_t>>
        names;  // name, index into the function table
};

// A data directory written as given (the tables a test lays out in a section itself).
struct TestDirectory {
    int index;
    std::uint32_t rva, size;
};

struct PeBuilder {
    std::uint32_t e_lfanew = 0x80;
    // Machine and characteristics don't follow this flag; set them separately if the image needs
    // them to match.
    bool pe32_plus = false;  // writes the 64-bit optional header (240 bytes) and its layout
    std::uint16_t machine = 0x014C;
    // Changes the count in the file header only; the section table still holds a row for each
    // section.
    std::optional<std::uint16_t> number_of_sections;  // default: the sections written
    std::uint32_t time_date_stamp = 0x4C8E1234;
    std::optional<std::uint16_t> size_of_optional_header;
    std::uint16_t characteristics = 0x010F;
    std::uint8_t linker_major = 6, linker_minor = 0;
    std::optional<std::uint32_t> size_of_code;  // default: raw size of the first section
    std::uint32_t size_of_initialized_data = 0x400;
    std::uint32_t size_of_uninitialized_data = 0;
    std::optional<std::uint32_t> entry_point;  // default: the first section's address
    std::uint32_t base_of_code = 0x1000, base_of_data = 0x2000;
    // Cut to its low 32 bits unless pe32_plus is set.
    std::uint64_t image_base = 0x400000;
    std::uint32_t section_alignment = 0x1000, file_alignment = 0x200;
    std::uint16_t os_major = 4, os_minor = 0, image_major = 0, image_minor = 0;
    std::uint16_t subsystem_major = 4, subsystem_minor = 0;
    std::optional<std::uint32_t> size_of_image, size_of_headers;
    std::uint32_t check_sum = 0;
    std::uint16_t subsystem = 2;
    std::uint16_t dll_characteristics = 0;

    std::vector<TestSection> sections;
    std::vector<ImportModule> imports;
    std::optional<TestExports> exports;
    std::vector<TestDirectory> directories;

    // Filled by Build: where things went.
    mutable std::uint32_t import_rva = 0, export_rva = 0;

    std::uint32_t optional_size() const { return pe32_plus ? 240 : 224; }
    // The section table follows the optional header as SizeOfOptionalHeader gives its length.
    std::uint32_t section_table() const {
        return e_lfanew + 24 +
               size_of_optional_header.value_or(static_cast<std::uint16_t>(optional_size()));
    }

    // Thunks are 4 bytes with the ordinal flag in bit 31 (PE32), or 8 with it in bit 63 (PE32+).
    Bytes ImportSection(std::uint32_t va) const {
        const std::size_t w = pe32_plus ? 8 : 4;
        const auto put_thunk = [&](Bytes& s, std::size_t at, std::uint64_t v, bool ordinal) {
            if (pe32_plus)
                put64(s, at, ordinal ? (std::uint64_t{1} << 63) | (v & 0xFFFF) : v);
            else
                put32(s, at, static_cast<std::uint32_t>(ordinal ? 0x80000000u | (v & 0xFFFF) : v));
        };
        Bytes s;
        std::size_t at = (imports.size() + 1) * 20;  // descriptors and the all-zero one
        std::vector<std::uint32_t> tables(imports.size()), iats(imports.size());
        for (std::size_t m = 0; m < imports.size(); ++m) {
            tables[m] = static_cast<std::uint32_t>(at);
            at += (imports[m].entries.size() + 1) * w;
            iats[m] = static_cast<std::uint32_t>(at);
            at += (imports[m].entries.size() + 1) * w;
        }
        for (std::size_t m = 0; m < imports.size(); ++m) {
            const ImportModule& mod = imports[m];
            for (std::size_t k = 0; k < mod.entries.size(); ++k) {
                const ImportEntry& e = mod.entries[k];
                std::uint64_t value = e.number;
                if (!e.by_ordinal) {
                    at = align_up(static_cast<std::uint32_t>(at), 2);
                    value = va + static_cast<std::uint32_t>(at);
                    put16(s, at, e.number);
                    put_text(s, at + 2, e.name);
                    at += 2 + e.name.size() + 1;
                }
                put_thunk(s, tables[m] + w * k, value, e.by_ordinal);
                put_thunk(s, iats[m] + w * k, value, e.by_ordinal);
            }
            put_thunk(s, tables[m] + w * mod.entries.size(), 0, false);
            put_thunk(s, iats[m] + w * mod.entries.size(), 0, false);
            const std::uint32_t name_at = static_cast<std::uint32_t>(at);
            put_text(s, at, mod.name);
            at += mod.name.size() + 1;
            const std::size_t d = m * 20;
            put32(s, d, mod.first_thunk_only ? 0 : va + tables[m]);
            put32(s, d + 4, 0);
            put32(s, d + 8, 0);
            put32(s, d + 12, va + name_at);
            put32(s, d + 16, va + (mod.first_thunk_only ? tables[m] : iats[m]));
        }
        put32(s, imports.size() * 20 + 16, 0);  // the terminating descriptor
        return s;
    }

    // Needs exports to be set. After the 40-byte directory come the function addresses, name
    // addresses, ordinals and texts: 3 functions and 2 names put them at 40, 52, 60 and 64. As
    // with imports, the length doesn't depend on va.
    Bytes ExportSection(std::uint32_t va) const {
        const TestExports& e = *exports;
        Bytes s;
        const std::uint32_t functions = 40;
        const std::uint32_t names = functions + 4 * e.function_count;
        const std::uint32_t ordinals = names + 4 * static_cast<std::uint32_t>(e.names.size());
        std::uint32_t at = ordinals + 2 * static_cast<std::uint32_t>(e.names.size());
        // Made-up addresses, 0x1000, 0x1010 and so on, whatever sections the image has.
        for (std::uint32_t i = 0; i < e.function_count; ++i)
            put32(s, functions + 4 * i, 0x1000 + 0x10 * i);
        for (std::size_t i = 0; i < e.names.size(); ++i) {
            put32(s, names + 4 * i, va + at);
            put16(s, ordinals + 2 * i, e.names[i].second);
            put_text(s, at, e.names[i].first);
            at += static_cast<std::uint32_t>(e.names[i].first.size()) + 1;
        }
        put_text(s, at, e.module_name);
        put32(s, 12, va + at);
        put32(s, 16, e.base);
        put32(s, 20, e.function_count);
        put32(s, 24, static_cast<std::uint32_t>(e.names.size()));
        put32(s, 28, va + functions);
        put32(s, 32, va + names);
        put32(s, 36, va + ordinals);
        return s;
    }

    Bytes Build() const {
        std::vector<TestSection> all = sections;
        const bool with_imports = !imports.empty();
        if (with_imports) all.push_back({".idata", ImportSection(0), 0xC0000040});
        if (exports) all.push_back({".edata", ExportSection(0), 0x40000040});

        const std::uint32_t headers_end =
            section_table() + 40 * static_cast<std::uint32_t>(all.size());
        const std::uint32_t headers =
            size_of_headers.value_or(align_up(headers_end, file_alignment));
        std::uint32_t va = align_up(std::max(headers, section_alignment), section_alignment);
        std::uint32_t raw = align_up(headers_end, file_alignment);
        std::vector<std::uint32_t> vas, raws, raw_sizes;
        for (TestSection& sec : all) {
            const std::uint32_t size = static_cast<std::uint32_t>(sec.data.size());
            vas.push_back(sec.virtual_address.value_or(va));
            raws.push_back(sec.raw_pointer.value_or(raw));
            raw_sizes.push_back(sec.raw_size.value_or(align_up(size, file_alignment)));
            va = align_up(vas.back() + std::max(sec.virtual_size.value_or(size), 1u),
                          section_alignment);
            raw = std::max(raw, raws.back() + align_up(size, file_alignment));
        }
        std::size_t idata = all.size(), edata = all.size();
        if (exports) edata = all.size() - 1;
        if (with_imports) idata = all.size() - (exports ? 2 : 1);
        if (with_imports) {
            import_rva = vas[idata];
            all[idata].data = ImportSection(import_rva);
        }
        if (exports) {
            export_rva = vas[edata];
            all[edata].data = ExportSection(export_rva);
        }

        Bytes b(headers_end, 0);
        put16(b, 0, 0x5A4D);
        put32(b, 0x3C, e_lfanew);
        const std::size_t nt = e_lfanew;
        put32(b, nt, 0x4550);
        put16(b, nt + 4, machine);
        put16(b, nt + 6, number_of_sections.value_or(static_cast<std::uint16_t>(all.size())));
        put32(b, nt + 8, time_date_stamp);
        put16(b, nt + 0x14,
              size_of_optional_header.value_or(static_cast<std::uint16_t>(optional_size())));
        put16(b, nt + 0x16, characteristics);
        const std::size_t opt = nt + 0x18;
        put16(b, opt, pe32_plus ? 0x20B : 0x10B);
        put8(b, opt + 2, linker_major);
        put8(b, opt + 3, linker_minor);
        put32(b, opt + 4, size_of_code.value_or(raw_sizes.empty() ? 0 : raw_sizes[0]));
        put32(b, opt + 8, size_of_initialized_data);
        put32(b, opt + 12, size_of_uninitialized_data);
        put32(b, opt + 16, entry_point.value_or(vas.empty() ? 0 : vas[0]));
        put32(b, opt + 20, base_of_code);
        if (pe32_plus) {
            put64(b, opt + 24, image_base);
        } else {
            put32(b, opt + 24, base_of_data);
            put32(b, opt + 28, static_cast<std::uint32_t>(image_base));
        }
        put32(b, opt + 32, section_alignment);
        put32(b, opt + 36, file_alignment);
        put16(b, opt + 40, os_major);
        put16(b, opt + 42, os_minor);
        put16(b, opt + 44, image_major);
        put16(b, opt + 46, image_minor);
        put16(b, opt + 48, subsystem_major);
        put16(b, opt + 50, subsystem_minor);
        put32(b, opt + 56, size_of_image.value_or(va));
        put32(b, opt + 60, headers);
        put32(b, opt + 64, check_sum);
        put16(b, opt + 68, subsystem);
        put16(b, opt + 70, dll_characteristics);
        const std::size_t dirs = opt + (pe32_plus ? 112 : 96);
        put32(b, dirs - 4, 16);  // NumberOfRvaAndSizes
        if (exports) {
            put32(b, dirs, export_rva);
            put32(b, dirs + 4, static_cast<std::uint32_t>(all[edata].data.size()));
        }
        if (with_imports) {
            put32(b, dirs + 8, import_rva);
            put32(b, dirs + 12, static_cast<std::uint32_t>(all[idata].data.size()));
        }
        for (const TestDirectory& d : directories) {
            put32(b, dirs + 8 * static_cast<std::size_t>(d.index), d.rva);
            put32(b, dirs + 8 * static_cast<std::size_t>(d.index) + 4, d.size);
        }
        for (std::size_t i = 0; i < all.size(); ++i) {
            const std::size_t h = section_table() + 40 * i;
            put_text(b, h, all[i].name.substr(0, 8), false);
            put32(b, h + 8,
                  all[i].virtual_size.value_or(static_cast<std::uint32_t>(all[i].data.size())));
            put32(b, h + 12, vas[i]);
            put32(b, h + 16, raw_sizes[i]);
            put32(b, h + 20, raws[i]);
            put16(b, h + 32, all[i].relocations);
            put32(b, h + 36, all[i].characteristics);
        }
        b.resize(std::max<std::size_t>(b.size(), align_up(headers_end, file_alignment)));
        for (std::size_t i = 0; i < all.size(); ++i) {
            if (all[i].data.empty()) continue;  // a header only: its fields may point anywhere
            const std::size_t end =
                std::size_t{raws[i]} +
                align_up(static_cast<std::uint32_t>(all[i].data.size()), file_alignment);
            if (b.size() < end) b.resize(end);
            std::copy(all[i].data.begin(), all[i].data.end(), b.begin() + raws[i]);
        }
        return b;
    }
};

// A typical executable: code, data, and imports from two modules.
inline PeBuilder typical_exe() {
    // Three sections in all, as Build adds .idata: the headers end at 0x1F0, so the data starts at
    // file positions 0x200, 0x400 and 0x600, with addresses 0x1000, 0x2000 and 0x3000. The CLI
    // tests expect these numbers.
    PeBuilder pe;
    pe.sections.push_back(
        {".text", Bytes{0x55, 0x8B, 0xEC, 0x6A, 0x00, 0xE8, 0x00, 0x00, 0x00, 0x00, 0xC3}});
    pe.sections.push_back({".data", Bytes(0x30, 0x11), 0xC0000040});
    pe.imports.push_back(
        {"KERNEL32.dll", {{false, 0x0123, "ExitProcess"}, {false, 0x0200, "GetModuleHandleA"}}});
    pe.imports.push_back({"USER32.dll", {{false, 0x01BD, "MessageBoxA"}}});
    return pe;
}

// Replaces an existing file. Returns false if it can't be opened, written in full or closed.
inline bool write_file(const std::string& path, const Bytes& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose comes first in the condition so that the file is closed after a short write too.
    // Buffered bytes may fail only at this point.
    return std::fclose(f) == 0 && ok;
}

}  // namespace korvane::test
