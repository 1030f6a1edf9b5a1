// Arbitrary bytes as a PE file through everything the inspector shows: every view, the tree,
// the rows of every tree item, the entry fields and the listing. Nothing may read outside the
// input (ASan watches an exactly sized copy), and the work is bounded by the input's length:
// every list a view returns is checked against what a file of that length can hold.
//
// Seeds (fuzz/corpus/pe/) are images from tests/pe/pe_builder.h: an executable with imports,
// a DLL with exports, a PE32+ image, many sections, ordinal imports, and cut copies of them.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>

#include "disasm/listing.h"
#include "pe/pe_image.h"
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
        require(!r || r->size() <= size / 4 + 32, "rows of one view");
    };
    for (const PeTreeRoot& root : build_pe_tree(image)) {
        check_view(rows_for_tree_item(image, root.text));
        for (const std::string& child : root.children) {
            require(child.size() <= PeImage::kMaxNameLength + 16, "item text");
            check_view(rows_for_tree_item(image, child));
        }
    }

    for (int n : {0, image.SectionCount() - 1, image.SectionsInFile(), 65535})
        (void)DescribeSection(image, n);
    for (int j = 0; j < image.ImportModuleCount(); ++j) {
        const PeRows functions = DescribeImportFunctions(image, j);
        require(functions.size() <= size / 4, "import entries");
    }
    require(DescribeNameExports(image).size() <= size / 4 + 1, "name exports");

    const PeEntryFields fields = describe_entry(image);
    require(fields.first_bytes.size() <= 12, "first bytes");
    list_pe_code(image);
    require(pe_code_range(image).count <= size, "listing range");
    return 0;
}
