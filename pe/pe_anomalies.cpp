/*
 * Checks the header fields of a parsed PE image against one another and collects a sentence for
 * each broken rule. The section headers are first copied into a vector, which the entry point,
 * overlap and image size checks share; TLS callbacks and import names come from their own readers.
 * Findings pass through one helper that drops texts past kMaxAnomalies, so the order of the checks
 * decides which ones are kept when a file breaks many rules.
 */
#include "pe/pe_anomalies.h"

#include <algorithm>
#include <cstdio>

#include "pe/pe_hashes.h"
#include "pe/pe_tls.h"

namespace korvane {
namespace {

namespace L = pe_layout;
constexpr std::uint32_t kScnMemWrite = 0x80000000u;

struct Section {
    std::string name;
    std::uint32_t va, vsize, raw_size, raw_pointer, characteristics;
    // The larger size counts, so a section with VirtualSize 0 still covers its raw data. The sum
    // is taken in 64 bits: va 0xFFFFF000 with size 0x2000 ends at 0x100001000 instead of wrapping
    // to 0x1000.
    std::uint64_t VirtualEnd() const { return std::uint64_t{va} + std::max(vsize, raw_size); }
};

std::string Hex(std::uint64_t v) {
    char s[24];
    std::snprintf(s, sizeof s, "0x%llx", static_cast<unsigned long long>(v));
    return s;
}

std::vector<Section> Sections(const PeImage& image) {
    std::vector<Section> out;
    // Only headers that lie inside the file are walked; the unchecked dereferences below depend on
    // that.
    for (int i = 0; i < image.SectionsInFile(); ++i) {
        const std::uint64_t h = image.SectionHeader(i);
        Section s;
        const auto* raw = reinterpret_cast<const char*>(image.data() + h);
        // A name that uses all 8 bytes has no terminator, so the search for a 0 must stop at the
        // eighth.
        s.name.assign(raw, std::find(raw, raw + 8, '\0'));
        s.vsize = *image.U32(h + L::sec::virtual_size);
        s.va = *image.U32(h + L::sec::virtual_address);
        s.raw_size = *image.U32(h + L::sec::size_of_raw_data);
        s.raw_pointer = *image.U32(h + L::sec::pointer_to_raw_data);
        s.characteristics = *image.U32(h + L::sec::characteristics);
        out.push_back(std::move(s));
    }
    return out;
}

std::string Label(int i, const Section& s) {
    std::string name;
    // Keeps control characters from the file out of the message. The two bounds work for signed
    // and unsigned char alike: byte 0x80 fails one or the other.
    for (const char c : s.name) name += c >= 0x20 && c < 0x7F ? c : '?';
    return "section " + std::to_string(i) + " \"" + name + "\"";
}

bool Printable(const std::string& s) {
    // An empty string passes, so an empty import name is not reported.
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}

}  // namespace

std::vector<std::string> find_pe_anomalies(const PeImage& image) {
    std::vector<std::string> out;
    const auto add = [&](std::string text) {
        if (out.size() < kMaxAnomalies) out.push_back(std::move(text));
    };
    const std::vector<Section> sections = Sections(image);

    // An entry point of 0 is skipped, since an image such as a DLL may have none.
    if (const auto entry = image.Opt32(L::Opt::AddressOfEntryPoint); entry && *entry) {
        const auto it = std::find_if(sections.begin(), sections.end(), [&](const Section& s) {
            return *entry >= s.va && *entry < s.VirtualEnd();
        });
        if (it == sections.end())
            add("entry point " + Hex(*entry) +
                " lies in no section: compilers put the entry point in a code section");
        else if (it->characteristics & kScnMemWrite)
            add("entry point " + Hex(*entry) + " lies in writable " +
                Label(static_cast<int>(it - sections.begin()), *it) +
                ": code sections are not writable");
    }

    for (std::size_t i = 0; i < sections.size(); ++i) {
        const Section& s = sections[i];
        const int n = static_cast<int>(i);
        // Summed in 64 bits so that a huge size cannot wrap back into the file. Raw data at 0x400
        // with 0x600 bytes needs a file of at least 0xA00 bytes.
        if (std::uint64_t{s.raw_pointer} + s.raw_size > image.size() && s.raw_size)
            add(Label(n, s) + " raw data (" + Hex(s.raw_pointer) + " + " + Hex(s.raw_size) +
                ") runs past the end of the file (" + Hex(image.size()) + ")");
        if (!s.vsize && s.raw_size)
            add(Label(n, s) + " has VirtualSize 0 but " + Hex(s.raw_size) +
                " bytes of raw data: linkers write the size the section takes in memory");
        // Starting after i compares each pair once and no section with itself.
        for (std::size_t j = i + 1; j < sections.size(); ++j) {
            const Section& t = sections[j];
            // Half-open ranges overlap when each begins before the other ends, so 0x1000-0x2000
            // and 0x2000-0x3000 do not. The last two tests leave out sections of size 0, which
            // take up no addresses.
            if (s.va < t.VirtualEnd() && t.va < s.VirtualEnd() && s.VirtualEnd() > s.va &&
                t.VirtualEnd() > t.va)
                add(Label(n, s) + " and " + Label(static_cast<int>(j), t) +
                    " overlap in memory: sections follow one another without sharing addresses");
        }
    }

    if (image.SectionsInFile() < image.SectionCount())
        add("the section table claims " + std::to_string(image.SectionCount()) +
            " sections but only " + std::to_string(image.SectionsInFile()) +
            " headers lie inside the file");
    if (const auto headers = image.Opt32(L::Opt::SizeOfHeaders); headers && *headers > image.size())
        add("SizeOfHeaders " + Hex(*headers) + " lies beyond the end of the file");
    const auto rva_count = image.Opt32(L::Opt::NumberOfRvaAndSizes);
    // The claim is capped at 16 before the comparison, so a claim of 20 with a DataDirectoryCount
    // of 16 is reported by the next check alone.
    if (rva_count && std::min<std::uint32_t>(*rva_count, 16) >
                         static_cast<std::uint32_t>(image.DataDirectoryCount()))
        add("the data directory table runs past the end of the file");
    if (rva_count && *rva_count > 16)
        add("NumberOfRvaAndSizes is " + std::to_string(*rva_count) +
            ": the loader reads at most 16 data directories");
    if (!sections.empty()) {
        const auto alignment = image.Opt32(L::Opt::SectionAlignment).value_or(0);
        const auto size = image.Opt32(L::Opt::SizeOfImage);
        // The last section is the one with the highest address, which need not be the last header
        // in the table.
        const Section& last =
            *std::max_element(sections.begin(), sections.end(),
                              [](const Section& a, const Section& b) { return a.va < b.va; });
        // Unlike VirtualEnd, this uses the raw size only when VirtualSize is 0.
        std::uint64_t expected = std::uint64_t{last.va} + (last.vsize ? last.vsize : last.raw_size);
        // The mask rounds up correctly only for a power of two; with any other alignment, 0
        // included, the end stays unrounded. With 0x1000 an end of 0x5234 becomes 0x6000.
        if (alignment && (alignment & (alignment - 1)) == 0)
            expected = (expected + alignment - 1) & ~std::uint64_t{alignment - 1};
        if (size && *size != expected)
            add("SizeOfImage " + Hex(*size) + " disagrees with the sections' end " + Hex(expected) +
                ": linkers write the last section's aligned end");
    }

    if (const auto tls = read_pe_tls(image)) {
        // Without a readable SizeOfImage the limit is 0, and each callback then counts as outside.
        const std::uint64_t size_of_image = image.Opt32(L::Opt::SizeOfImage).value_or(0);
        for (const std::uint64_t va : tls->callbacks) {
            const auto rva = va_to_rva(image, va);
            if (!rva || *rva >= size_of_image)
                add("TLS callback " + Hex(va) + " lies outside the image");
        }
        // An unreadable list has two causes, told apart by what was read before: with some
        // callbacks the list ran off the image, with none its address was already bad.
        if (tls->callbacks_cut)
            add("the TLS callback list has no end within " + std::to_string(kMaxTlsCallbacks) +
                " entries");
        else if (tls->callbacks_unreadable && !tls->callbacks.empty())
            add("the TLS callback list has no end: it runs off the image before a 0 "
                "terminator");
        else if (tls->callbacks_unreadable)
            add("AddressOfCallBacks " + Hex(tls->address_of_callbacks) + " lies outside the image");
    }

    std::size_t import_entries = 0;
    // Also ends when the list of findings is full, because further reading could add nothing to
    // it.
    for (int j = 0; j < image.ImportModuleCount() && out.size() < kMaxAnomalies; ++j) {
        const auto dll = image.ImportModuleNameRead(j);
        if (dll && !Printable(dll->bytes))
            add("import module " + std::to_string(j) +
                " has a name with unprintable bytes: module names are plain ASCII");
        const std::vector<PeImportFunction> functions = image.ImportFunctions(j);
        // The total runs over all modules, since many descriptors can point at one large table and
        // each would cost a full read again. It is checked before this module's function names are
        // looked at.
        if ((import_entries += functions.size()) > kMaxHashedImports) {
            add("the import tables hold more than " + std::to_string(kMaxHashedImports) +
                " entries together (modules sharing one table?): no import hash, and the "
                "checks stop at module " +
                std::to_string(j));
            break;
        }
        for (const PeImportFunction& f : functions)
            if (f.name && !Printable(f.name->bytes)) {
                add("import module " + std::to_string(j) +
                    " has a function name with unprintable bytes: linkers write ASCII names");
                // One finding per module is enough; a table of garbage names would otherwise fill
                // the list.
                break;
            }
    }
    return out;
}

}  // namespace korvane
