// Arbitrary bytes as a PE file through everything the inspector shows: every view, the tree,
// the rows of every tree item, the entry fields and the listing. Nothing may read outside the
// input (ASan watches an exactly sized copy), and the work is bounded by the input's length:
// every list a view returns is checked against what a file of that length can hold.
//
// Seeds (fuzz/corpus/pe/) are images from tests/pe/pe_builder.h: an executable with imports,
// a DLL with exports, PE32+ images with imports and exports, many sections, ordinal imports,
// many import modules, a flat-mapped image, sections that map one block of the file many times
// over, cut copies of them, and images with a resource tree, TLS callbacks, a Rich header, a
// debug directory, relocations, a load config, a .NET header, delay imports and an Authenticode
// signature (triage_*). Tree items are looked up by their kind and index, as the inspector and
// the CLI do, so a file with tens of thousands of modules costs one pass, not one search per
// module. The triage parsers (hashes, overlay, Rich header, resources, TLS, debug, delay imports,
// bound imports, relocations, load config, CLR, certificates, checksum, anomalies) run on every
// input too, each bounded by its length. Written to a temporary file, the input is read again
// as the listing reads a file, headers only, which must find the same fields and code range.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>

#include "disasm/listing.h"
#include "pe/pe_anomalies.h"
#include "pe/pe_bound_imports.h"
#include "pe/pe_certificates.h"
#include "pe/pe_checksum.h"
#include "pe/pe_debug.h"
#include "pe/pe_delay_imports.h"
#include "pe/pe_hashes.h"
#include "pe/pe_image.h"
#include "pe/pe_listing.h"
#include "pe/pe_load.h"
#include "pe/pe_load_config.h"
#include "pe/pe_relocations.h"
#include "pe/pe_resources.h"
#include "pe/pe_rich.h"
#include "pe/pe_tls.h"
#include "pe/pe_tree.h"
#include "pe/pe_triage.h"
#include "pe/pe_views.h"
#include "require.h"

// Views of many items with a table each (import modules, sections) repeat the same code per item,
// and a crafted file can point thousands of modules at one shared table of size / 4 entries, so
// viewing every item costs size^2 / 80: one input of 12 KiB took 25 s. The first kViewedItems
// items and the last one are viewed; the tree itself is built whole.
constexpr int kViewedItems = 48;
bool viewed(int index, int count) {
    return index < kViewedItems || index == count - 1;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input, std::size_t size) {
    std::unique_ptr<std::uint8_t[]> data(new std::uint8_t[size ? size : 1]);
    if (size) std::memcpy(data.get(), input, size);
    using namespace korvane;
    PeImage image;
    image.Attach(std::span<const std::uint8_t>(data.get(), size));
    (void)image.IsPe();

    // The loops' bounds: sections and descriptors that lie wholly in the file.
    require(static_cast<std::size_t>(image.SectionsInFile()) <= size / PeImage::kSectionHeaderSize,
            "sections");
    require(static_cast<std::size_t>(image.ImportModuleCount()) <=
                size / PeImage::kImportDescriptorSize,
            "modules");

    // One view lists at most a row per 4 bytes of the file (thunk entries, name-table entries,
    // descriptors) beside a few fixed rows.
    // The triage items add at most a few hundred fixed rows (anomalies are capped at 256).
    auto check_view = [size](const std::optional<PeRows>& r) {
        require(!r || r->size() <= size / 4 + 64 + kMaxAnomalies, "rows of one view");
    };
    for (const PeTreeRoot& root : build_pe_tree(image)) {
        check_view(rows_for_item(image, root.item));
        const int children = static_cast<int>(root.children.size());
        for (int c = 0; c < children; ++c) {
            const PeTreeItem& child = root.children[static_cast<std::size_t>(c)];
            // A name is at most kMaxNameLength bytes; GBK decoding makes at most 3 of 1 (the
            // euro sign at 80), and a cut name gains its mark.
            require(child.text.size() <= PeImage::kMaxNameLength * 3 + 32, "item text");
            if (viewed(c, children)) check_view(rows_for_item(image, child));
        }
    }
    // What korvane-cli pe --view resolves by text, for a few texts.
    check_view(rows_for_tree_item(image, "DosHeader"));
    check_view(rows_for_tree_item(image, "第0节"));
    if (image.ImportModuleCount() > 0)
        check_view(rows_for_tree_item(image, image.ImportModuleName(0).value_or("")));

    for (int n : {0, image.SectionCount() - 1, image.SectionsInFile(), 65535})
        (void)DescribeSection(image, n);
    for (int j = 0; j < image.ImportModuleCount(); ++j) {
        if (!viewed(j, image.ImportModuleCount())) continue;
        const PeRows functions = DescribeImportFunctions(image, j);
        require(functions.size() <= size / 4, "import entries");
    }
    require(DescribeNameExports(image).size() <= size / 4 + 1, "name exports");
    if (const std::optional<PeExports> e = image.Exports())
        require(e->functions.size() <= size / 4, "exported functions");
    for (std::uint32_t rva : {0u, 0x1000u, 0x7FFFFFFFu, 0xFFFFFFF0u}) {
        if (const std::optional<std::uint64_t> offset = image.RvaToOffset(rva))
            require(*offset < size, "offset in the file");
        std::uint8_t bytes[16];
        (void)image.ReadRva(rva, sizeof bytes, bytes);
        (void)image.RvaName(rva);
    }

    // The triage parsers, each bounded by the file.
    (void)pe_file_hashes(std::span<const std::uint8_t>(data.get(), size));
    (void)pe_imphash(image);
    for (int i = 0; i < image.SectionsInFile(); ++i)
        require(pe_section_raw(image, i).size <= size, "section raw size");
    if (const auto o = pe_overlay(image)) require(o->offset + o->size == size, "overlay");
    if (const auto r = read_rich_header(std::span<const std::uint8_t>(data.get(), size)))
        require(r->entries.size() <= size / 8, "rich entries");
    if (const auto r = read_pe_resources(image)) {
        require(r->entries.size() <= size / 8 + 16, "resources");
        (void)read_version_strings(image, *r);
        if (const auto m = read_manifest(image, *r)) require(m->size() <= size, "manifest");
    }
    if (const auto t = read_pe_tls(image)) require(t->callbacks.size() <= size / 4 + 1, "tls");
    require(read_pe_debug(image).size() <= size / 28 + 1, "debug");
    std::size_t delayed = 0;
    for (const PeDelayImport& d : read_pe_delay_imports(image)) delayed += d.functions.size();
    require(delayed <= size / 4 + 1, "delay imports");
    std::size_t bound = 0;
    for (const PeBoundImport& b : read_pe_bound_imports(image)) bound += 1 + b.forwarders.size();
    require(bound <= size / 8 + 2, "bound imports");
    require(read_pe_relocations(image).blocks.size() <= size / 2 + 8, "relocations");
    if (const auto lc = read_pe_load_config(image))
        require(lc->se_handlers.size() <= size / 4 + 1, "se handlers");
    (void)read_pe_clr(image);
    if (const auto c = read_pe_certificates(image))
        require(c->entries.size() <= kMaxCertificates, "certificates");
    (void)authenticode_digest(image, "sha256");
    (void)pe_checksum(image);
    require(find_pe_anomalies(image).size() <= kMaxAnomalies, "anomalies");
    for (const PeTriageName& n : kTriageItems) check_view(describe_triage(image, n.item));

    const PeEntryFields fields = describe_entry(image);
    require(fields.first_bytes.size() <= 12, "first bytes");
    list_pe_code(image);
    const PeCodeRange range = pe_code_range(image);
    require(range.count <= size && range.start + range.count <= size, "listing range");
    require(g_pe_listing.LineCount() <= range.count, "listing lines");
    if (!g_pe_listing.empty())
        (void)g_pe_listing.LineText(g_pe_listing.LineCount() - 1, LineEnding::Lf);

    // The same bytes as a file whose headers alone are read (the listing's way in): the header
    // fields, the sections and the listing's range must be those of the whole image.
    if (size > 0) {
        std::FILE* file = std::tmpfile();
        require(file && std::fwrite(data.get(), 1, size, file) == size && std::fflush(file) == 0,
                "temporary file");
        PeImage headers;
        require(headers.OpenHeaders(fileno(file)), "headers read");
        require(headers.size() == size && headers.IsPe() == image.IsPe() &&
                    headers.Format() == image.Format() && headers.Magic() == image.Magic() &&
                    headers.SectionsInFile() == image.SectionsInFile() &&
                    headers.DataDirectoryCount() == image.DataDirectoryCount(),
                "headers image fields");
        for (int i = 0; i < image.SectionsInFile(); ++i)
            require(headers.U32(headers.SectionHeader(i)) == image.U32(image.SectionHeader(i)),
                    "headers image sections");
        const PeCodeRange from_headers = pe_code_range(headers);
        require(from_headers.start == range.start && from_headers.count == range.count &&
                    from_headers.address == range.address &&
                    pe_code_mode(headers) == pe_code_mode(image),
                "headers image listing range");
        std::fclose(file);
    }
    return 0;
}
