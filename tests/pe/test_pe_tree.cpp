// The tree: the order of siblings, the items Load adds, and the view each item selects.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "pe/pe_image.h"
#include "pe/pe_texts.h"
#include "pe/pe_tree.h"
#include "pe/pe_views.h"
#include "tests/pe/pe_builder.h"

namespace korvane {
namespace {

using test::Bytes;
using test::PeBuilder;

TEST(PeTree, SiblingOrder) {
    struct Case {
        const char* a;
        const char* b;
    };
    // Each pair in order: a before b, and never b before a.
    const Case cases[] = {
        {"第0节", "第1节"},
        {"第1节", "第10节"},  // the byte after "第1" is E8 (of 节), negative as a signed char
        {"第10节", "第11节"},
        {"第10节", "第2节"},
        {"第19节", "第2节"},
        {"ADVAPI32.dll", "comctl32.dll"},  // letters folded
        {"comctl32.dll", "KERNEL32.dll"},
        {"kernel32.dll", "KERNEL32.dllx"},  // a text before a longer one it begins
        {"中文.dll", "A.dll"},              // bytes from 0x80 before every ASCII byte
        {"\x80", "\x01"},
        {"_x", "ax"},  // '_' (0x5F) before the folded letters (0x61...)
        {"_x", "Ax"},
        {"[", "Z"},  // capitals fold past the punctuation between 'Z' and 'a'
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(pe_tree_less(c.a, c.b)) << c.a << " < " << c.b;
        EXPECT_FALSE(pe_tree_less(c.b, c.a)) << c.b << " !< " << c.a;
    }
    EXPECT_FALSE(pe_tree_less("User32.DLL", "USER32.dll"));  // equal when folded
    EXPECT_FALSE(pe_tree_less("USER32.dll", "User32.DLL"));
    EXPECT_FALSE(pe_tree_less("", ""));
    EXPECT_TRUE(pe_tree_less("", "a"));
}

TEST(PeTree, OneSortEqualsSortedInsertionOneByOne) {
    std::vector<std::string> texts;
    for (int n = 0; n < 120; ++n) texts.push_back(pe_texts::section_item(n));
    for (const char* m : {"b.dll", "B.DLL", "a.dll", "B.dll", "中.dll", "_x.dll", "b.dll"})
        texts.push_back(m);
    std::mt19937 random(7);
    std::shuffle(texts.begin(), texts.end(), random);

    std::vector<std::string> inserted;
    for (const std::string& t : texts)
        inserted.insert(inserted.begin() + pe_tree_insert_position(inserted, t), t);
    std::vector<std::string> sorted = texts;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const std::string& x, const std::string& y) { return pe_tree_less(x, y); });
    EXPECT_EQ(inserted, sorted);
    // Equal texts keep the order they came in: "b.dll", "B.DLL", "B.dll", "b.dll" as shuffled.
    std::vector<std::string> equal_in, equal_out;
    for (const std::string& t : texts)
        if (!pe_tree_less(t, "b.dll") && !pe_tree_less("b.dll", t)) equal_in.push_back(t);
    for (const std::string& t : inserted)
        if (!pe_tree_less(t, "b.dll") && !pe_tree_less("b.dll", t)) equal_out.push_back(t);
    EXPECT_EQ(equal_in, equal_out);
    EXPECT_EQ(equal_in.size(), 4u);
}

PeBuilder ThirteenSectionsAndModules() {
    PeBuilder pe;
    pe.characteristics = 0x2102;
    for (int i = 0; i < 11; ++i)
        pe.sections.push_back({"s" + std::to_string(i), Bytes(0x10, static_cast<std::uint8_t>(i))});
    for (const char* name :
         {"USER32.dll", "KERNEL32.dll", "advapi32.dll", "msvcrt.dll", "COMCTL32.dll"})
        pe.imports.push_back({name, {{false, 1, "F"}}});
    pe.exports = test::TestExports{"twelve.dll", 1, 1, {{"Only", 0}}};
    return pe;  // .idata and .edata make 13 sections
}

TEST(PeTree, BuiltInLoadOrderWithSortedChildren) {
    const Bytes b = ThirteenSectionsAndModules().Build();
    PeImage image;
    image.Attach(b);
    ASSERT_EQ(image.SectionCount(), 13);
    const std::vector<PeTreeRoot> tree = build_pe_tree(image);
    ASSERT_EQ(tree.size(), 5u);
    EXPECT_EQ(tree[0].item.text, "PE Header");
    EXPECT_EQ(item_texts(tree[0].children),
              (std::vector<std::string>{"DosHeader", "FileHeader", "OptionalHeader"}));
    EXPECT_EQ(tree[1].item.text, "节查看器");
    EXPECT_EQ(
        item_texts(tree[1].children),
        (std::vector<std::string>{"第0节", "第1节", "第10节", "第11节", "第12节", "第2节", "第3节",
                                  "第4节", "第5节", "第6节", "第7节", "第8节", "第9节"}));
    EXPECT_EQ(tree[2].item.text, "导入表");
    EXPECT_EQ(item_texts(tree[2].children),
              (std::vector<std::string>{"advapi32.dll", "COMCTL32.dll", "KERNEL32.dll",
                                        "msvcrt.dll", "USER32.dll"}));
    EXPECT_EQ(tree[3].item.text, "导出表");
    EXPECT_EQ(item_texts(tree[3].children), (std::vector<std::string>{"名字导出", "序号导出"}));
}

TEST(PeTree, WithoutImportsOrExportsTheRootsStayEmpty) {
    PeBuilder pe;
    pe.sections.push_back({".text", Bytes{0xC3}});
    const Bytes b = pe.Build();
    PeImage image;
    image.Attach(b);
    const std::vector<PeTreeRoot> tree = build_pe_tree(image);
    ASSERT_EQ(tree.size(), 5u);  // the last: the triage items
    EXPECT_EQ(item_texts(tree[1].children), (std::vector<std::string>{"第0节"}));
    EXPECT_TRUE(tree[2].children.empty());
    EXPECT_TRUE(tree[3].children.empty());
    EXPECT_EQ(rows_for_tree_item(image, "导入表"), (PeRows{{"模块没有导入表", ""}}));
    EXPECT_EQ(rows_for_tree_item(image, "导出表"), (PeRows{{"没有导出表", ""}}));
}

TEST(PeTree, SelectionDispatch) {
    PeBuilder pe = ThirteenSectionsAndModules();
    pe.imports.push_back({"DosHeader", {{true, 9}}});
    pe.imports.push_back({"PE Header", {{true, 8}}});
    const Bytes b = pe.Build();
    PeImage image;
    image.Attach(b);
    struct Case {
        const char* item;
        std::optional<PeRows> rows;
    };
    const Case cases[] = {
        {"DosHeader", DescribeDosHeader(image)},  // before the module of that name
        {"FileHeader", DescribeFileHeader(image)},
        {"OptionalHeader", DescribeOptionalHeader(image)},
        {"第0节", DescribeSection(image, 0)},
        {"第10节", DescribeSection(image, 10)},
        {"第12节", DescribeSection(image, 12)},  // the last of the 13
        {"第13节", std::nullopt},
        {"第01节", std::nullopt},  // not a number "%d" writes
        {"第-1节", std::nullopt},
        {"第节", std::nullopt},
        {"导出表", DescribeExportDirectory(image)},
        {"名字导出", DescribeNameExports(image)},
        {"导入表", DescribeImportModules(image)},
        {"msvcrt.dll", DescribeImportFunctions(image, 3)},
        {"MSVCRT.dll", std::nullopt},                      // module names match exactly
        {"PE Header", DescribeImportFunctions(image, 6)},  // a module name is the last match tried
        {"节查看器", std::nullopt},
        {"", std::nullopt},
    };
    const PeModuleIndex modules(image);
    for (const Case& c : cases) {
        EXPECT_EQ(rows_for_tree_item(image, c.item), c.rows) << c.item;
        EXPECT_EQ(rows_for_tree_item(image, c.item, modules), c.rows) << c.item << " (indexed)";
    }
    EXPECT_EQ(DescribeSection(image, 10)[0].value, "s10");
    EXPECT_EQ(DescribeImportFunctions(image, 3)[0].value, "F");
}

// The tree's items go by kind and index: each descriptor is its own item, also when two share
// a name, and a module named like a fixed item shows its own functions.
TEST(PeTree, ItemsSelectByKindAndIndexNotByText) {
    PeBuilder pe;
    pe.sections.push_back({".text", Bytes{0xC3}});
    pe.imports.push_back({"DosHeader", {{true, 9}}});
    pe.imports.push_back({"same.dll", {{true, 1}}});
    pe.imports.push_back({"same.dll", {{true, 2}, {true, 3}}});
    pe.imports.push_back({"FileHeader", {{true, 4}}});
    const Bytes b = pe.Build();
    PeImage image;
    image.Attach(b);
    const std::vector<PeTreeRoot> tree = build_pe_tree(image);
    const std::vector<PeTreeItem>& modules = tree[2].children;
    ASSERT_EQ(item_texts(modules),
              (std::vector<std::string>{"DosHeader", "FileHeader", "same.dll", "same.dll"}));
    const auto values = [&](const PeTreeItem& item) {
        std::vector<std::string> out;
        const std::optional<PeRows> rows = rows_for_item(image, item);
        for (const PeInfoRow& row : rows.value_or(PeRows{})) out.push_back(row.value);
        return out;
    };
    EXPECT_EQ(modules[0].kind, PeItemKind::import_module);
    EXPECT_EQ(values(modules[0]), (std::vector<std::string>{"9"}));
    EXPECT_EQ(values(modules[1]), (std::vector<std::string>{"4"}));
    EXPECT_EQ(values(modules[2]), (std::vector<std::string>{"1"}));  // table order kept
    EXPECT_EQ(values(modules[3]), (std::vector<std::string>{"2", "3"}));
    // The fixed items still show their own views; the roots select nothing.
    EXPECT_EQ(rows_for_item(image, tree[0].children[0]), DescribeDosHeader(image));
    EXPECT_EQ(rows_for_item(image, tree[0].item), std::nullopt);
    EXPECT_EQ(rows_for_item(image, tree[1].item), std::nullopt);
    EXPECT_EQ(rows_for_item(image, tree[1].children[0]), DescribeSection(image, 0));
    EXPECT_EQ(rows_for_item(image, tree[2].item), DescribeImportModules(image));
}

// A bare image whose import table is `count` descriptors, all naming the module at `name_rva`
// ("m.dll") and sharing one table of two ordinal entries, then the all-zero descriptor.
Bytes SharedDescriptors(int count) {
    const std::uint32_t table = 0x200,
                        entries = table + 20 * static_cast<std::uint32_t>(count) + 20;
    const std::uint32_t name_rva = entries + 12;
    Bytes b;
    test::put_text(b, 0, "MZ", false);
    test::put32(b, 0x3C, 0x80);
    test::put_text(b, 0x80, "PE", false);
    test::put16(b, 0x80 + 0x18, 0x10B);
    test::put32(b, 0x80 + 0x18 + 56, 0x7FFFFFFF);  // SizeOfImage; a small SectionAlignment: flat
    test::put32(b, 0x80 + 0x18 + 92, 16);
    test::put32(b, 0x80 + 0x80, table);
    for (int j = 0; j < count; ++j) {
        const std::size_t d = table + 20 * static_cast<std::size_t>(j);
        test::put32(b, d, entries);
        test::put32(b, d + 12, name_rva);
        test::put32(b, d + 16, entries);
    }
    test::put32(b, entries, 0x80000001);
    test::put32(b, entries + 4, 0x80000002);
    test::put32(b, entries + 8, 0);
    test::put_text(b, name_rva, "m.dll");
    return b;
}

TEST(PeTree, ImportModulesBeyondTheTreesBoundEndInANote) {
    for (const int count : {kMaxTreeChildren, kMaxTreeChildren + 1, kMaxTreeChildren + 5}) {
        const Bytes b = SharedDescriptors(count);
        PeImage image;
        image.Attach(b);
        ASSERT_EQ(image.ImportModuleCount(), count);
        const std::vector<PeTreeRoot> tree = build_pe_tree(image);
        const std::vector<std::string> modules = item_texts(tree[2].children);
        const bool cut = count > kMaxTreeChildren;
        ASSERT_EQ(modules.size(), static_cast<std::size_t>(kMaxTreeChildren) + (cut ? 1 : 0));
        EXPECT_EQ(std::count(modules.begin(), modules.end(), pe_texts::kRestLeftOut), cut ? 1 : 0)
            << count;
        // The view still counts every descriptor; the module item shows its entries.
        EXPECT_EQ(DescribeImportModules(image)[0].label, "导入模块总数:" + std::to_string(count));
        const std::optional<PeRows> rows = rows_for_tree_item(image, "m.dll", PeModuleIndex(image));
        ASSERT_TRUE(rows);
        ASSERT_EQ(rows->size(), 2u);
        EXPECT_EQ((*rows)[1].value, "2");
    }
}

}  // namespace
}  // namespace korvane
