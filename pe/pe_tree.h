// The inspector's tree and what selecting one of its items shows.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "pe/pe_image.h"
#include "pe/pe_info_row.h"

namespace korvane {

// The order of sibling items: the UTF-8 texts byte by byte, ASCII letters folded to lower
// case, and every byte of 0x80 or above before all ASCII bytes (bytes compared as signed
// characters), a shorter text before a longer one it begins. So "第1节" < "第10节" < "第2节" and
// module names stand alphabetically without regard to case.
bool pe_tree_less(std::string_view a, std::string_view b);

// Where a new child goes among siblings already in that order: after every sibling that does
// not sort after it, so equal texts keep the order in which they were added.
std::size_t pe_tree_insert_position(const std::vector<std::string>& siblings,
                                    std::string_view text);

// What a tree item stands for: its kind and, for sections and import modules, its number.
// The selection goes by these, never by the item's text, so a module named "DosHeader" and two
// modules of one name each show their own functions.
enum class PeItemKind {
    headers_root,
    dos_header,
    file_header,
    optional_header,
    sections_root,
    section,
    imports_root,
    import_module,
    exports_root,
    name_exports,
    ordinal_exports,
    rest_left_out,
    triage_root,
    triage,  // index: the PeTriageItem (pe_triage.h)
};

struct PeTreeItem {
    PeItemKind kind;
    int index = 0;     // the section or the import descriptor
    std::string text;  // as shown (UTF-8, not yet escaped)
};

struct PeTreeRoot {
    PeTreeItem item;
    std::vector<PeTreeItem> children;  // in display order
};

// The texts of some items, in order.
std::vector<std::string> item_texts(const std::vector<PeTreeItem>& items);

// Import modules shown in the tree: far more than any real image imports from, few enough that a
// crafted import table of millions of descriptors does not become millions of tree items. Past
// it "导入表" has one more child, pe_texts::kRestLeftOut, sorted among the others. (Section
// items need no bound: NumberOfSections is a 16-bit count.)
inline constexpr int kMaxTreeChildren = 65536;

// The tree Load builds: "PE Header" with the three headers, "节查看器" with one "第%d节" per
// section header in the file, "导入表" with one item per module (named as the views show it),
// "导出表" with "名字导出" and "序号导出" when the file has exports. Roots in that order; each
// root's children sorted by pe_tree_less. After them the root "Triage"
// with the triage items (pe_triage.h) in their own order.
std::vector<PeTreeRoot> build_pe_tree(const PeImage& image);

// The first import module of each name, found in one pass over the descriptors, for a caller
// that looks up every module item (PeImage::FindImportModule walks the table for each one).
class PeModuleIndex {
public:
    explicit PeModuleIndex(const PeImage& image);
    // The first module whose name, as the tree shows it, is `name`.
    std::optional<int> Find(std::string_view name) const;

private:
    std::unordered_map<std::string, int> m_first;
};

// The rows an item selects; nothing for the roots "PE Header" and "节查看器" (and the item
// that stands for a list cut short), whose selection leaves the list as it is.
std::optional<PeRows> rows_for_item(const PeImage& image, const PeTreeItem& item);

// For a caller that has only a text (korvane-cli pe --view): the rows the item with this text
// selects, tried in the inspector's order (headers, sections,
// "导出表", "名字导出", "导入表", then module names); nothing for any other text, such as the
// roots "PE Header" and "节查看器", whose selection leaves the list as it is.
std::optional<PeRows> rows_for_tree_item(const PeImage& image, std::string_view text);
std::optional<PeRows> rows_for_tree_item(const PeImage& image, std::string_view text,
                                         const PeModuleIndex& modules);

}  // namespace korvane
