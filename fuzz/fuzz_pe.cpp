// Arbitrary bytes as a PE file through everything the inspector shows: every view, the tree,
// the rows of every tree item, the entry fields and the listing. Nothing may read outside the
// input (ASan watches an exactly sized copy), and the work is bounded by the input's length:
// every list a view returns is checked against what a file of that length can hold.
//
// Seeds (fuzz/corpus/pe/) are images from tests/pe/pe_builder.h: an executable with imports,
// a DLL with exports, PE32+ images with imports and exports, many sections, ordinal imports,
// many import modules, a flat-mapped image, and cut copies of them. Tree items are looked up
// by their kind and index, as the inspector and the CLI do, so a file with tens of thousands
// of modules costs one pass, not one search per module.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>

#include "disasm/listing.h"
#include "pe/pe_image.h"
#include "pe/pe_listing.h"
#include "pe/pe_load.h"
#include "pe/pe_tree.h"
#include "pe/pe_views.h"
#include "require.h"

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
    auto check_view = [size](const std::optional<PeRows>& r) {
        require(!r || r->size() <= size / 4 + 64, "rows of one view");
    };
    for (const PeTreeRoot& root : build_pe_tree(image)) {
        check_view(rows_for_item(image, root.item));
        for (const PeTreeItem& child : root.children) {
            // A name is at most kMaxNameLength bytes; GBK decoding makes at most 3 of 1 (the
            // euro sign at 80), and a cut name gains its mark.
            require(child.text.size() <= PeImage::kMaxNameLength * 3 + 32, "item text");
            check_view(rows_for_item(image, child));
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

    const PeEntryFields fields = describe_entry(image);
    require(fields.first_bytes.size() <= 12, "first bytes");
    list_pe_code(image);
    const PeCodeRange range = pe_code_range(image);
    require(range.count <= size && range.start + range.count <= size, "listing range");
    require(g_pe_listing.LineCount() <= range.count, "listing lines");
    if (!g_pe_listing.empty())
        (void)g_pe_listing.LineText(g_pe_listing.LineCount() - 1, LineEnding::Lf);
    return 0;
}
