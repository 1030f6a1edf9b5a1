/*
 * Turns a parsed PE image into one line of JSON. pe_dump_json fills the document from small
 * helpers for the headers, sections, imports, exports and entry, then hands the same document to
 * add_pe_triage_keys for the rest. The JSON type keeps insertion order, so the order of the
 * assignments is the order of the keys in the output. The helpers share only the image, apart from
 * the truncated flag, which imports sets and pe_dump_json reports last.
 */
#include "cli/cmd_pe_dump.h"

#include <nlohmann/json.hpp>

#include "cli/cmd_pe_triage_dump.h"
#include "pe/pe_layout.h"
#include "pe/pe_load.h"
#include "platform/hex_digits.h"
#include "platform/text_escape.h"

namespace korvane {
namespace {

using Json = nlohmann::ordered_json;
namespace L = pe_layout;

// Tests the optional and not the value, so a stored 0 prints as 0 and only an absent field prints
// as null.
template <class T>
Json number(const std::optional<T>& v) {
    return v ? Json(*v) : Json(nullptr);
}

Json text(const std::optional<PeName>& name) {
    return name ? Json(escape_field(name->bytes)) : Json(nullptr);
}

Json file_header(const PeImage& image) {
    Json out = Json::object();
    out["Machine"] = number(image.NtU16(L::nt::machine));
    out["NumberOfSections"] = number(image.NtU16(L::nt::number_of_sections));
    out["TimeDateStamp"] = number(image.NtU32(L::nt::time_date_stamp));
    out["PointerToSymbolTable"] = number(image.NtU32(L::nt::pointer_to_symbol_table));
    out["NumberOfSymbols"] = number(image.NtU32(L::nt::number_of_symbols));
    out["SizeOfOptionalHeader"] = number(image.NtU16(L::nt::size_of_optional_header));
    out["Characteristics"] = number(image.NtU16(L::nt::characteristics));
    return out;
}

Json optional_header(const PeImage& image) {
    Json out = Json::object();
    // f is both the Opt enumerator and the index into kOptFields, so the enum and the table must
    // keep the same order.
    for (int f = 0; f < L::kOptCount; ++f) {
        const auto field = static_cast<L::Opt>(f);
        // The key is left out for PE32+ rather than set to null, because null stands for a field
        // that has no value to read.
        if (field == L::Opt::BaseOfData && image.Is64()) continue;  // PE32 only
        out[L::kOptFields[f].name] = number(image.Opt(field));
    }
    return out;
}

Json sections(const PeImage& image) {
    Json out = Json::array();
    for (int i = 0; i < image.SectionsInFile(); ++i) {
        const std::uint64_t h = image.SectionHeader(i);
        const auto* raw = reinterpret_cast<const char*>(image.data() + h);
        // The name field is 8 bytes and has no terminator when full: ".text" stops at length 5,
        // ".textbss" at 8.
        std::size_t length = 0;
        while (length < 8 && raw[length]) ++length;
        Json s = Json::object();
        s["Name"] = escape_field(std::string_view(raw, length));
        // These optionals are dereferenced without a test, which relies on SectionsInFile()
        // counting only headers that lie wholly in the file.
        s["VirtualSize"] = *image.U32(h + L::sec::virtual_size);
        s["VirtualAddress"] = *image.U32(h + L::sec::virtual_address);
        s["SizeOfRawData"] = *image.U32(h + L::sec::size_of_raw_data);
        s["PointerToRawData"] = *image.U32(h + L::sec::pointer_to_raw_data);
        s["PointerToRelocations"] = *image.U32(h + L::sec::pointer_to_relocations);
        s["PointerToLinenumbers"] = *image.U32(h + L::sec::pointer_to_linenumbers);
        s["NumberOfRelocations"] = *image.U16(h + L::sec::number_of_relocations);
        s["NumberOfLinenumbers"] = *image.U16(h + L::sec::number_of_linenumbers);
        s["Characteristics"] = *image.U32(h + L::sec::characteristics);
        add_pe_section_triage(s, image, i);
        out.push_back(std::move(s));
    }
    return out;
}

// truncated is read as well as written: modules are visited only while it is false, so the caller
// must pass it in as false.
Json imports(const PeImage& image, bool& truncated) {
    Json out = Json::array();
    std::size_t entries = 0;
    for (int j = 0; j < image.ImportModuleCount() && !truncated; ++j) {
        Json functions = Json::array();
        for (const PeImportFunction& f : image.ImportFunctions(j)) {
            // The count runs across modules. Entry 1048576 is still added; entry 1048577 sets the
            // flag and is dropped, and its module is still listed with the functions gathered so
            // far.
            if (++entries > kMaxDumpedImports) {
                truncated = true;
                break;
            }
            Json e = Json::object();
            e["name"] = f.by_ordinal ? Json(nullptr) : text(f.name);
            e["ordinal"] = f.by_ordinal ? Json(f.ordinal) : Json(nullptr);
            e["hint"] = f.by_ordinal ? Json(nullptr) : number(f.hint);
            functions.push_back(std::move(e));
        }
        out.push_back(
            {{"dll", text(image.ImportModuleNameRead(j))}, {"functions", std::move(functions)}});
    }
    return out;
}

Json exports(const PeImage& image) {
    const std::optional<PeExports> e = image.Exports();
    if (!e) return nullptr;
    Json functions = Json::array();
    for (const PeExportFunction& f : e->functions)
        functions.push_back({{"ordinal", f.ordinal},
                             {"rva", f.rva},
                             {"name", text(f.name)},
                             {"forwarder", text(f.forwarder)}});
    return {
        {"name", text(e->name)}, {"Base", number(e->base)}, {"functions", std::move(functions)}};
}

Json entry(const PeImage& image) {
    const std::optional<std::uint32_t> rva = image.Opt32(L::Opt::AddressOfEntryPoint);
    std::string hex;
    for (const char c : entry_bytes(image, 16)) {
        // The unsigned type keeps the table index in range: 0xE8 gives 14 and 8, while a negative
        // char would shift to a negative index.
        const auto b = static_cast<unsigned char>(c);
        hex += kHexDigits[b >> 4];
        hex += kHexDigits[b & 0xF];
    }
    for (char& c : hex) c = static_cast<char>(c >= 'A' && c <= 'F' ? c - 'A' + 'a' : c);
    return {{"rva", number(rva)},
            {"file_offset", rva ? number(image.RvaToOffset(*rva)) : Json(nullptr)},
            {"bytes", hex}};
}

}  // namespace

std::string pe_dump_json(const PeImage& image) {
    Json doc = Json::object();
    doc["format"] = image.Is64() ? "PE32+" : "PE32";
    doc["dos_header"] = {{"e_magic", number(image.U16(0))},
                         {"e_lfanew", number(image.U32(L::e_lfanew))}};
    doc["file_header"] = file_header(image);
    doc["optional_header"] = optional_header(image);
    Json directories = Json::array();
    for (int i = 0; i < image.DataDirectoryCount(); ++i) {
        const PeDataDirectory d = *image.DataDirectory(i);
        directories.push_back({{"VirtualAddress", d.virtual_address}, {"Size", d.size}});
    }
    doc["data_directories"] = std::move(directories);
    doc["sections"] = sections(image);
    bool truncated = false;
    doc["imports"] = imports(image, truncated);
    doc["exports"] = exports(image);
    doc["entry"] = entry(image);
    add_pe_triage_keys(doc, image);
    if (truncated) doc["truncated"] = true;
    // -1 selects the compact form, and the replace handler writes U+FFFD for invalid UTF-8 where
    // the default one would throw.
    return doc.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
}

}  // namespace korvane
