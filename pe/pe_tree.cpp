/*
 * Builds the inspector's tree from an image and turns a selected item, or just its text, into
 * rows. Sorting moves children away from their original positions, so each item carries a kind and
 * an index, and rows_for_item dispatches on those alone. The text route has no such identity: it
 * tries the fixed names first, then section numbers and module names through a PeModuleIndex, so
 * its order of tests decides which meaning wins.
 */
#include "pe/pe_tree.h"

#include <algorithm>

#include "pe/pe_format.h"
#include "pe/pe_texts.h"
#include "pe/pe_triage.h"
#include "pe/pe_views.h"

namespace korvane {
namespace {

namespace t = pe_texts;

// Going through signed char gives the same order whether plain char is signed or not. The first
// byte of "节" is 0xE8, here -24, which is below '0' at 48, so "第1节" sorts before "第10节".
int Key(char c) {
    const auto b = static_cast<signed char>(c);
    return b >= 'A' && b <= 'Z' ? b + ('a' - 'A') : b;
}

// n when text is "第%d节" for 0 <= n < SectionCount (the number written as "%d" writes it).
std::optional<int> SectionNumber(const PeImage& image, std::string_view text) {
    const std::string_view prefix = t::kSectionItemPrefix, suffix = t::kSectionItemSuffix;
    // The strict size test leaves at least one character for the number and stops prefix and
    // suffix from overlapping.
    if (text.size() <= prefix.size() + suffix.size() || !text.starts_with(prefix) ||
        !text.ends_with(suffix))
        return std::nullopt;
    const std::string_view digits =
        text.substr(prefix.size(), text.size() - prefix.size() - suffix.size());
    // Five digits cover a 16-bit count and keep n at 99999 or less, so the int cannot overflow. A
    // leading zero is refused because section_item does not write one: "第0节" passes, "第01节" does
    // not.
    if (digits.size() > 5 || (digits.size() > 1 && digits[0] == '0')) return std::nullopt;
    int n = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + (c - '0');
    }
    if (n >= image.SectionCount()) return std::nullopt;
    return n;
}

}  // namespace

// Texts that differ only in ASCII case compare as neither less nor greater, so they count as
// equivalent for the sort and the insert search. The comparison must remain a strict weak
// ordering, which both of those rely on.
bool pe_tree_less(std::string_view a, std::string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const int x = Key(a[i]), y = Key(b[i]);
        if (x != y) return x < y;
    }
    return a.size() < b.size();
}

std::size_t pe_tree_insert_position(const std::vector<std::string>& siblings,
                                    std::string_view text) {
    // upper_bound needs siblings already sorted by pe_tree_less. Adding "KERNEL32.dll" beside
    // "kernel32.dll" puts it after the existing one.
    const auto it = std::upper_bound(
        siblings.begin(), siblings.end(), text,
        [](std::string_view x, const std::string& y) { return pe_tree_less(x, y); });
    return static_cast<std::size_t>(it - siblings.begin());
}

std::vector<std::string> item_texts(const std::vector<PeTreeItem>& items) {
    std::vector<std::string> texts;
    texts.reserve(items.size());
    for (const PeTreeItem& item : items) texts.push_back(item.text);
    return texts;
}

std::vector<PeTreeRoot> build_pe_tree(const PeImage& image) {
    using K = PeItemKind;
    std::vector<PeTreeRoot> roots;
    roots.push_back({{K::headers_root, 0, t::kRootHeaders},
                     {{K::dos_header, 0, t::kItemDosHeader},
                      {K::file_header, 0, t::kItemFileHeader},
                      {K::optional_header, 0, t::kItemOptionalHeader}}});

    PeTreeRoot sections{{K::sections_root, 0, t::kRootSections}, {}};
    sections.children.reserve(static_cast<std::size_t>(image.SectionsInFile()));
    // The index keeps n because the sort below moves the items: with 11 sections, number 10 ends
    // up between 1 and 2.
    for (int n = 0; n < image.SectionsInFile(); ++n)
        sections.children.push_back({K::section, n, t::section_item(n)});
    roots.push_back(std::move(sections));

    PeTreeRoot imports{{K::imports_root, 0, t::kRootImports}, {}};
    if (image.HasImports()) {
        // Beyond the cap one marker item is added, hence the + 1 in the reserve: 65537 modules
        // give 65536 items and the marker.
        const int shown = std::min(image.ImportModuleCount(), kMaxTreeChildren);
        imports.children.reserve(static_cast<std::size_t>(shown) + 1);
        for (int j = 0; j < shown; ++j)
            imports.children.push_back(
                {K::import_module, j, pe_format::shown_name(image.ImportModuleNameRead(j))});
        if (shown < image.ImportModuleCount())
            imports.children.push_back({K::rest_left_out, 0, t::kRestLeftOut});
    }
    roots.push_back(std::move(imports));

    PeTreeRoot exports{{K::exports_root, 0, t::kRootExports}, {}};
    if (image.HasExports()) {
        exports.children.push_back({K::name_exports, 0, t::kItemNameExports});
        exports.children.push_back({K::ordinal_exports, 0, t::kItemOrdinalExports});
    }
    roots.push_back(std::move(exports));

    // One stable sort per root orders the children exactly as inserting each at
    // pe_tree_insert_position in turn would, without the quadratic cost for a long list.
    for (PeTreeRoot& root : roots)
        std::stable_sort(
            root.children.begin(), root.children.end(),
            [](const PeTreeItem& x, const PeTreeItem& y) { return pe_tree_less(x.text, y.text); });
    // The triage root keeps its items in the order analysts read them, not sorted.
    PeTreeRoot triage{{K::triage_root, 0, kTriageRoot}, {}};
    // The enum value travels in index and is cast back in rows_for_item. This root is filled after
    // the sort loop, which would otherwise reorder it.
    for (const PeTriageName& n : kTriageItems)
        triage.children.push_back({K::triage, static_cast<int>(n.item), n.text});
    roots.push_back(std::move(triage));
    return roots;
}

std::optional<PeRows> rows_for_item(const PeImage& image, const PeTreeItem& item) {
    using K = PeItemKind;
    // Without a default label, compilers can warn when a new kind is not handled here. The return
    // after the switch covers values outside the enumerators.
    switch (item.kind) {
    case K::dos_header: return DescribeDosHeader(image);
    case K::file_header: return DescribeFileHeader(image);
    case K::optional_header: return DescribeOptionalHeader(image);
    case K::section: return DescribeSection(image, item.index);
    case K::exports_root: return DescribeExportDirectory(image);
    case K::name_exports: return DescribeNameExports(image);
    case K::ordinal_exports: return DescribeOrdinalExports(image);
    case K::imports_root: return DescribeImportModules(image);
    case K::import_module: return DescribeImportFunctions(image, item.index);
    case K::triage: return describe_triage(image, static_cast<PeTriageItem>(item.index));
    case K::headers_root:
    case K::sections_root:
    case K::rest_left_out:
    case K::triage_root: return std::nullopt;
    }
    return std::nullopt;
}

namespace {

template <class FindModule>
std::optional<PeRows> RowsForItem(const PeImage& image, std::string_view text,
                                  const FindModule& find_module) {
    // Fixed names are tested before modules, so a module called "DosHeader" cannot be reached by
    // text, only through its own tree item.
    if (text == t::kItemDosHeader) return DescribeDosHeader(image);
    if (text == t::kItemFileHeader) return DescribeFileHeader(image);
    if (text == t::kItemOptionalHeader) return DescribeOptionalHeader(image);
    if (const std::optional<int> n = SectionNumber(image, text)) return DescribeSection(image, *n);
    if (text == t::kRootExports) return DescribeExportDirectory(image);
    if (text == t::kItemNameExports) return DescribeNameExports(image);
    // Without exports this text is not claimed here and can still match a module or triage name
    // below.
    if (text == t::kItemOrdinalExports && image.HasExports()) return DescribeOrdinalExports(image);
    if (text == t::kRootImports) return DescribeImportModules(image);
    if (image.HasImports())
        if (const std::optional<int> j = find_module(text))
            return DescribeImportFunctions(image, *j);
    // Triage names come last, so an imported module with the same text takes precedence.
    if (const std::optional<PeTriageItem> triage = triage_item_named(text))
        return describe_triage(image, *triage);
    return std::nullopt;
}

}  // namespace

PeModuleIndex::PeModuleIndex(const PeImage& image) {
    // try_emplace leaves an existing key alone, so the lowest descriptor number wins for a
    // repeated name. The loop is not bound by kMaxTreeChildren, so modules the tree leaves out can
    // still be found.
    for (int j = 0; j < image.ImportModuleCount(); ++j)
        m_first.try_emplace(pe_format::shown_name(image.ImportModuleNameRead(j)), j);
}

std::optional<int> PeModuleIndex::Find(std::string_view name) const {
    // The lookup is exact, including case, unlike the tree's sort order. The map's default hash
    // takes only its own key type, hence the temporary string.
    const auto it = m_first.find(std::string(name));
    if (it == m_first.end()) return std::nullopt;
    return it->second;
}

std::optional<PeRows> rows_for_tree_item(const PeImage& image, std::string_view text) {
    // This indexes every import descriptor on each call, even when the text names a header. For
    // repeated lookups, build one PeModuleIndex and use the other overload.
    return rows_for_tree_item(image, text, PeModuleIndex(image));
}

// The index must have been built from this same image, since the number it returns is used as a
// descriptor number in image.
std::optional<PeRows> rows_for_tree_item(const PeImage& image, std::string_view text,
                                         const PeModuleIndex& modules) {
    return RowsForItem(image, text, [&](std::string_view name) { return modules.Find(name); });
}

}  // namespace korvane
