// Hostile images: headers, tables, entries and names that lie outside the file are shown as
// absent and never read; counts are shown as read, but every loop stops at the file's end.
// The images are exactly sized heap copies, so ASan sees any read past them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "pe/pe_anomalies.h"
#include "pe/pe_format.h"
#include "pe/pe_hashes.h"
#include "pe/pe_image.h"
#include "pe/pe_texts.h"
#include "pe/pe_tree.h"
#include "pe/pe_views.h"
#include "tests/pe/pe_builder.h"

namespace korvane {
namespace {

using test::Bytes;
using test::PeBuilder;
using test::put16;
using test::put32;

const std::string kOut = pe_texts::kOutsideFile;

// Every view, the tree and every item's rows, as the fuzz target runs them.
std::size_t RunEverything(const PeImage& image) {
    std::size_t rows = 0;
    for (const PeTreeRoot& root : build_pe_tree(image)) {
        if (auto r = rows_for_item(image, root.item)) rows += r->size();
        for (const PeTreeItem& child : root.children)
            if (auto r = rows_for_item(image, child)) rows += r->size();
    }
    return rows;
}

// Where the file's first import descriptor lies.
std::uint64_t FirstImportDescriptor(const Bytes& b) {
    PeImage probe;
    probe.Attach(b);
    return *probe.RvaToOffset(probe.DataDirectory(1)->virtual_address);
}

// An image mapped flat (SectionAlignment below the page size): every RVA is its own file
// position, so tables can be planted anywhere in the file, past every section too.
PeBuilder Flat(PeBuilder pe) {
    pe.section_alignment = pe.file_alignment;
    pe.size_of_image = 0xFFFFFFFFu;
    return pe;
}

std::size_t NtOf(const Bytes& b) {
    return test::get32(b, 0x3C);
}

TEST(PeHostile, HeadersCutByTheEndOfTheFile) {
    const Bytes full = test::typical_exe().Build();
    const std::size_t nt = NtOf(full);
    // Cut right after the signature: every header field is absent, IsPe still holds.
    Bytes b(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(nt + 4));
    PeImage image;
    image.Attach(b);
    ASSERT_TRUE(image.IsPe());
    EXPECT_EQ(DescribeDosHeader(image)[0].value, "0x80");
    for (const PeInfoRow& row : DescribeFileHeader(image)) EXPECT_EQ(row.value, kOut) << row.label;
    const PeRows opt = DescribeOptionalHeader(image);
    ASSERT_EQ(opt.size(), 26u);  // no DllCharacteristics to test bit 0 of, no directories
    for (const PeInfoRow& row : opt) EXPECT_EQ(row.value, kOut) << row.label;
    EXPECT_EQ(image.SectionCount(), 0);
    EXPECT_FALSE(image.HasImports());
    EXPECT_FALSE(image.HasExports());
    // Without the optional header nothing is mapped.
    EXPECT_EQ(image.RvaToOffset(0x1010), std::nullopt);
    EXPECT_EQ(image.RvaToOffset(0), std::nullopt);

    // Cut in the middle of a field: DllCharacteristics with one of its two bytes in the file is
    // absent, the fields before it are there.
    Bytes mid(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(nt + 0x5F));
    image.Attach(mid);
    const PeRows cut = DescribeOptionalHeader(image);
    EXPECT_EQ(cut[15].value, "0");                      // CheckSum, NT+0x58..0x5B
    EXPECT_EQ(cut[16].value, "Windows GUI(图形界面)");  // Subsystem, NT+0x5C..0x5D
    // DllCharacteristics (NT+0x5E) has one byte only: no 18th row.
    ASSERT_EQ(cut.size(), 26u);
    EXPECT_EQ(cut[17].label, pe_texts::kOptionalFormat);
    EXPECT_EQ(DescribeFileHeader(image)[1].value, "3");
    EXPECT_EQ(image.SectionsInFile(), 0);  // the section table lies past the end
    EXPECT_EQ(build_pe_tree(image)[1].children.size(), 0u);
    EXPECT_EQ(DescribeSection(image, 0)[0].value, kOut);
}

TEST(PeHostile, ELfanewOutsideTheFile) {
    for (const std::uint32_t lfanew : {0xFFFFFFFFu, 0xFFFFFFFCu, 0x80000000u, 0x1000u}) {
        Bytes b = test::typical_exe().Build();
        b.resize(0x200);
        put32(b, 0x3C, lfanew);
        PeImage image;
        image.Attach(b);
        EXPECT_FALSE(image.IsPe());
        EXPECT_EQ(DescribeDosHeader(image)[0].value, pe_format::hex(lfanew));
        for (const PeInfoRow& row : DescribeFileHeader(image)) EXPECT_EQ(row.value, kOut);
        EXPECT_EQ(DescribeSection(image, 0)[0].value, kOut);
        RunEverything(image);
    }
    // A file too short to hold e_lfanew.
    Bytes tiny = {'M', 'Z'};
    PeImage image;
    image.Attach(tiny);
    EXPECT_FALSE(image.IsPe());
    EXPECT_EQ(DescribeDosHeader(image)[0].value, kOut);
    RunEverything(image);
}

TEST(PeHostile, HugeSectionCountStopsAtTheHeadersInTheFile) {
    PeBuilder pe;
    pe.sections.push_back({".text", Bytes(0x100, 0x90)});
    pe.number_of_sections = 0xFFFF;
    const Bytes b = pe.Build();
    PeImage image;
    image.Attach(b);
    const std::uint64_t table = image.SectionHeader(0);
    const auto in_file = static_cast<int>((b.size() - table) / 40);
    EXPECT_EQ(image.SectionCount(), 0xFFFF);
    EXPECT_EQ(image.SectionsInFile(), in_file);
    EXPECT_LT(in_file, 0xFFFF);
    EXPECT_EQ(DescribeFileHeader(image)[1].value, "65535");  // the raw count still shows
    EXPECT_EQ(build_pe_tree(image)[1].children.size(), static_cast<std::size_t>(in_file));
    // The header just past the last whole one has only its name (eight zero bytes) in the file.
    ASSERT_EQ((b.size() - table) % 40, 8u);
    const PeRows cut = DescribeSection(image, in_file);
    EXPECT_EQ(cut[0].value, "");
    for (std::size_t row = 1; row < cut.size(); ++row)
        EXPECT_EQ(cut[row].value, kOut) << cut[row].label;
    EXPECT_EQ(rows_for_tree_item(image, "第65534节"), DescribeSection(image, 65534));
    EXPECT_EQ(DescribeSection(image, 65534)[0].value, kOut);
    // The mapping takes only the headers in the file (the rest are zeros: no section).
    EXPECT_EQ(image.RvaToOffset(0x1010), 0x210u);
}

// Many section headers that map the same 8 KiB of the file one after another: the image holds
// far more readable table entries than the file has bytes for. Every list stays within what a
// file of this length can hold (as the fuzz target requires), for PE32 and PE32+.
TEST(PeHostile, SectionsMappingTheSameBytesManyTimes) {
    for (const bool wide : {false, true}) {
        PeBuilder pe;
        pe.pe32_plus = wide;
        constexpr std::uint32_t kFirst = 0x10000, kBlock = 0x2000, kRaw = 0x2000;
        constexpr int kCopies = 64;
        for (int k = 0; k < kCopies; ++k)
            pe.sections.push_back(
                {".r", Bytes{}, 0x40000040, 0, kBlock, kFirst + k * kBlock, kRaw, kBlock});
        pe.entry_point = kFirst;
        Bytes b = pe.Build();
        // Every dword of the block is kFirst: a descriptor, a thunk, an export directory and
        // the entries of all its tables, each pointing back into the block.
        for (std::uint32_t at = 0; at < kBlock; at += 4) put32(b, kRaw + at, kFirst);
        const std::size_t dirs = NtOf(b) + 24 + (wide ? 112 : 96);
        put32(b, dirs, kFirst);      // export directory
        put32(b, dirs + 8, kFirst);  // import directory
        PeImage image;
        image.Attach(b);
        ASSERT_EQ(image.RvaToOffset(kFirst + (kCopies - 1) * kBlock), kRaw);
        const std::size_t size = b.size();
        EXPECT_LE(static_cast<std::size_t>(image.ImportModuleCount()), size / 20) << wide;
        ASSERT_GT(image.ImportModuleCount(), 0);
        EXPECT_LE(DescribeImportFunctions(image, 0).size(), size / 4) << wide;
        ASSERT_TRUE(image.Exports());
        EXPECT_LE(image.Exports()->functions.size(), size / 4) << wide;
        EXPECT_LE(DescribeNameExports(image).size(), size / 4 + 1) << wide;
        EXPECT_LE(DescribeOrdinalExports(image).size(), size / 4) << wide;
        // Every descriptor shares the one table: more entries together than the passes over
        // all modules read, so there is no import hash (a hash of part of the list would be
        // wrong), and the anomalies stay bounded.
        ASSERT_GT(std::size_t(image.ImportModuleCount()) * DescribeImportFunctions(image, 0).size(),
                  kMaxHashedImports);
        EXPECT_EQ(pe_imphash(image), "") << wide;
        EXPECT_LE(find_pe_anomalies(image).size(), kMaxAnomalies) << wide;
    }
}

TEST(PeHostile, DirectoriesBeyondTheEnd) {
    PeBuilder pe = test::typical_exe();
    pe.exports = test::TestExports{"x.dll", 1, 1, {{"A", 0}}};
    Bytes b = pe.Build();
    const std::size_t nt = NtOf(b);
    put32(b, nt + 0x78, 0x7FFF0000);  // export RVA: no section, itself far past the end
    put32(b, nt + 0x80, 0x7FFF0000);  // import: nowhere in the image either
    PeImage image;
    image.Attach(b);
    EXPECT_TRUE(image.HasImports());
    EXPECT_FALSE(image.ImportsReadable());
    EXPECT_EQ(image.ImportModuleCount(), 0);
    // Not "导入模块总数:0": the directory could not be read, as the export directory says too.
    EXPECT_EQ(DescribeImportModules(image), (PeRows{{"导入模块总数:" + kOut, ""}}));
    const PeRows dir = DescribeExportDirectory(image);
    ASSERT_EQ(dir.size(), 7u);
    for (const PeInfoRow& row : dir) EXPECT_EQ(row.value, kOut) << row.label;
    EXPECT_TRUE(DescribeNameExports(image).empty());
    EXPECT_EQ(build_pe_tree(image)[2].children.size(), 0u);
}

TEST(PeHostile, NamesWithoutNulAtTheEndOfTheFile) {
    PeBuilder pe;
    pe.sections.push_back({".text", Bytes{0xC3}});
    pe.imports.push_back({"mod.dll", {{false, 5, "Func"}}});
    pe = Flat(pe);
    Bytes b = pe.Build();
    const std::uint64_t desc = FirstImportDescriptor(b);
    // The module name at the last three bytes, without a terminator.
    b.resize(b.size() + 3);
    test::put_text(b, b.size() - 3, "abc", false);
    const std::uint32_t name_offset = static_cast<std::uint32_t>(b.size() - 3);
    // The flat image maps this RVA (past every section) to its own position.
    put32(b, desc + 12, name_offset);
    PeImage image;
    image.Attach(b);
    EXPECT_EQ(image.ImportModuleName(0), "abc");
    EXPECT_EQ(item_texts(build_pe_tree(image)[2].children), (std::vector<std::string>{"abc"}));
    EXPECT_EQ(image.FindImportModule("abc"), 0);

    // A name that starts past the end is absent, and its item goes by the absent text.
    put32(b, desc + 12, static_cast<std::uint32_t>(b.size()));
    image.Attach(b);
    EXPECT_EQ(image.ImportModuleName(0), std::nullopt);
    EXPECT_EQ(DescribeImportModules(image)[1].label, kOut);
    EXPECT_EQ(rows_for_tree_item(image, kOut), DescribeImportFunctions(image, 0));
}

TEST(PeHostile, LongNamesAreCut) {
    PeBuilder pe;
    pe.sections.push_back({".text", Bytes{0xC3}});
    const std::string long_name(5000, 'n');
    pe.imports.push_back({long_name, {{false, 1, long_name}}});
    const Bytes b = pe.Build();
    PeImage image;
    image.Attach(b);
    EXPECT_EQ(image.ImportModuleName(0), long_name.substr(0, PeImage::kMaxNameLength));
    EXPECT_EQ(image.ImportModuleNameRead(0)->cut, true);
    // The cut is marked where the name is shown.
    EXPECT_EQ(DescribeImportFunctions(image, 0)[0].value,
              long_name.substr(0, PeImage::kMaxNameLength) + pe_texts::kNameCut);
    EXPECT_EQ(build_pe_tree(image)[2].children[0].text,
              long_name.substr(0, PeImage::kMaxNameLength) + pe_texts::kNameCut);
    // A name of exactly the bound, ended by its NUL, is whole.
    PeBuilder exact;
    exact.sections.push_back({".text", Bytes{0xC3}});
    exact.imports.push_back({std::string(PeImage::kMaxNameLength, 'e'), {{true, 1}}});
    const Bytes e = exact.Build();
    image.Attach(e);
    EXPECT_EQ(image.ImportModuleNameRead(0)->cut, false);
}

TEST(PeHostile, TablesWithoutTerminatorStopAtTheEnd) {
    PeBuilder pe;
    pe.sections.push_back({".text", Bytes{0xC3}});
    pe.imports.push_back({"a.dll", {{true, 1}}});
    pe = Flat(pe);
    Bytes b = pe.Build();
    const std::uint64_t desc = FirstImportDescriptor(b);

    // Descriptors without the all-zero one: 1000 copies of the first up to the file's end.
    Bytes many = b;
    many.resize(desc);
    for (int i = 0; i < 1000; ++i) many.insert(many.end(), b.begin() + desc, b.begin() + desc + 20);
    many.push_back(0);  // and a stray byte: no 21st byte for another descriptor
    PeImage image;
    image.Attach(many);
    EXPECT_EQ(image.ImportModuleCount(), 1000);
    EXPECT_EQ(DescribeImportModules(image).size(), 1001u);

    // A thunk table of ordinal entries without the 0 entry, up to the end of the file.
    Bytes thunks = b;
    const std::uint32_t table_at = static_cast<std::uint32_t>(thunks.size());
    for (int k = 0; k < 500; ++k)
        put32(thunks, thunks.size(), 0x80000000u | static_cast<std::uint32_t>(k));
    thunks.push_back(0x12);         // three bytes short of another entry
    put32(thunks, desc, table_at);  // OriginalFirstThunk: past every section, so its own position
    image.Attach(thunks);
    const PeRows r = DescribeImportFunctions(image, 0);
    ASSERT_EQ(r.size(), 500u);
    EXPECT_EQ(r[499].label, "序号导出函数:");
    EXPECT_EQ(r[499].value, "499");
}

TEST(PeHostile, ImportEntriesPointingOutside) {
    PeBuilder pe;
    pe.sections.push_back({".text", Bytes{0xC3}});
    pe.imports.push_back({"a.dll", {{true, 1}}});
    pe = Flat(pe);
    Bytes b = pe.Build();
    const std::uint64_t desc = FirstImportDescriptor(b);
    const auto size = static_cast<std::uint32_t>(b.size());
    const std::uint32_t table_at = size;
    put32(b, desc, table_at);
    put32(b, b.size(), size + 12);   // hint at the last two bytes, the name past the end
    put32(b, b.size(), 0x7FFFFFF0);  // hint/name record far outside
    put32(b, b.size(), 0);
    put16(b, b.size(), 0x0102);
    PeImage image;
    image.Attach(b);
    const PeRows rows = DescribeImportFunctions(image, 0);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].label, "函数索引:258");
    EXPECT_EQ(rows[0].value, kOut);
    EXPECT_EQ(rows[1].label, "函数索引:" + kOut);
    EXPECT_EQ(rows[1].value, kOut);
}

TEST(PeHostile, HugeNumberOfNames) {
    PeBuilder pe;
    pe.sections.push_back({".text", Bytes{0xC3}});
    pe.exports = test::TestExports{"x.dll", 1, 2, {{"A", 0}, {"B", 1}}};
    pe = Flat(pe);
    Bytes b = pe.Build();
    PeImage probe;
    probe.Attach(b);
    const std::uint64_t dir = *probe.RvaToOffset(pe.export_rva);
    put32(b, dir + 24, 0xFFFFFFFF);
    // The name table at the file's last eight bytes: two entries, both pointing at the first name.
    const std::uint32_t first_name = test::get32(b, *probe.RvaToOffset(test::get32(b, dir + 32)));
    const auto table_at = static_cast<std::uint32_t>(b.size());
    put32(b, b.size(), first_name);
    put32(b, b.size(), first_name);
    put32(b, dir + 32, table_at);  // past every section: its own position
    PeImage image;
    image.Attach(b);
    EXPECT_EQ(DescribeExportDirectory(image)[3].value, "-1");  // the raw count, as "%d"
    const PeRows names = DescribeNameExports(image);
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0], (PeInfoRow{"1", "A"}));
    EXPECT_EQ(names[1], (PeInfoRow{"2", "A"}));
    // The ordinal table read past the end past its second entry: the label is absent.
    put32(b, dir + 36, static_cast<std::uint32_t>(b.size() - 2));
    image.Attach(b);
    const PeRows cut = DescribeNameExports(image);
    ASSERT_EQ(cut.size(), 2u);
    EXPECT_EQ(cut[1].label, kOut);
}

TEST(PeHostile, TablePositionsNearTheTopOfTheAddressSpace) {
    PeBuilder pe;
    pe.sections.push_back({".text", Bytes{0xC3}});
    pe.exports = test::TestExports{"x.dll", 1, 1, {{"A", 0}}};
    pe.imports.push_back({"a.dll", {{true, 1}}});
    pe = Flat(pe);
    Bytes b = pe.Build();
    PeImage probe;
    probe.Attach(b);
    const std::uint64_t dir = *probe.RvaToOffset(pe.export_rva);
    const std::uint64_t desc = FirstImportDescriptor(b);
    // Positions just below 2^32 (through .text, under the signed bound): the next entries'
    // positions go on past 2^32 instead of wrapping to the start of the file.
    put32(b, dir + 32, 0xFFFFFFFC);
    put32(b, dir + 24, 2);
    put32(b, desc, 0xFFFFFFFE);
    put32(b, desc + 16, 0xFFFFFFFE);  // FirstThunk too: the loader's fallback table
    PeImage image;
    image.Attach(b);
    EXPECT_TRUE(DescribeNameExports(image).empty());
    EXPECT_TRUE(DescribeImportFunctions(image, 0).empty());
}

// Layouts the loader accepts and the old fixed-offset reading got wrong.
TEST(PeHostile, LayoutsTheLoaderAccepts) {
    const auto module_names = [](const PeImage& image) {
        std::vector<std::string> names;
        for (int j = 0; j < image.ImportModuleCount(); ++j)
            names.push_back(image.ImportModuleName(j).value_or("?"));
        return names;
    };
    const std::vector<std::string> both = {"KERNEL32.dll", "USER32.dll"};

    // The section table after a longer optional header (SizeOfOptionalHeader 240 in PE32).
    PeBuilder longer = test::typical_exe();
    longer.size_of_optional_header = 240;
    Bytes b = longer.Build();
    PeImage image;
    image.Attach(b);
    EXPECT_EQ(image.SectionHeader(0), NtOf(b) + 24 + 240);
    EXPECT_EQ(DescribeSection(image, 0)[0].value, ".text");
    EXPECT_EQ(module_names(image), both);

    // .idata's PointerToRawData 0x7FF: the loader reads from 0x600, rounded down to 512.
    const Bytes plain = test::typical_exe().Build();
    const std::size_t idata = NtOf(plain) + 24 + 224 + 2 * 40;
    ASSERT_EQ(test::get32(plain, idata + 20), 0x600u);
    b = plain;
    put32(b, idata + 20, 0x7FF);
    image.Attach(b);
    EXPECT_EQ(module_names(image), both);

    // A huge SizeOfRawData: the section still maps its virtual extent from its raw data.
    b = plain;
    put32(b, idata + 16, 0xFFFFFE00);
    image.Attach(b);
    EXPECT_EQ(module_names(image), both);
    EXPECT_EQ(DescribeImportFunctions(image, 0)[0].value, "ExitProcess");

    // OriginalFirstThunk of garbage: the functions come from FirstThunk, as the loader binds.
    b = plain;
    const std::uint64_t desc = FirstImportDescriptor(plain);
    put32(b, desc, 0x7FFF0000);
    image.Attach(b);
    EXPECT_EQ(image.ImportTableRva(0), image.ImportDescriptor(0).first_thunk);
    EXPECT_EQ(DescribeImportFunctions(image, 0)[1].value, "GetModuleHandleA");

    // The list ends at the first descriptor without a name or an address table, as the
    // loader ends it: what follows is not a module.
    for (const std::uint32_t field : {12u, 16u}) {
        b = plain;
        put32(b, desc + 20 + field, 0);
        image.Attach(b);
        EXPECT_EQ(module_names(image), (std::vector<std::string>{"KERNEL32.dll"})) << field;
    }
}

// The file is held in memory: another process cutting it short while it is shown changes
// nothing (a mapped file would fault on the vanished pages).
TEST(PeHostile, FileTruncatedWhileShown) {
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("korvane_pe_truncated_" + std::to_string(getpid()) + ".exe"))
                                 .string();
    ASSERT_TRUE(test::write_file(path, test::typical_exe().Build()));
    PeImage image;
    ASSERT_TRUE(image.Open(path));
    const PeRows before = DescribeImportFunctions(image, 0);
    std::filesystem::resize_file(path, 0);
    EXPECT_EQ(DescribeImportFunctions(image, 0), before);
    EXPECT_GT(RunEverything(image), 0u);
    std::filesystem::remove(path);
}

TEST(PeHostile, EveryPrefixOfAnImage) {
    // Each cut of a complete image, views, tree and rows: nothing outside, all bounded.
    PeBuilder pe = test::typical_exe();
    pe.exports = test::TestExports{"x.dll", 1, 3, {{"A", 0}, {"B", 2}}};
    const Bytes full = pe.Build();
    for (std::size_t n = 0; n <= full.size(); n += (n < 0x400 ? 1 : 7)) {
        Bytes cut(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n));
        PeImage image;
        image.Attach(cut);
        RunEverything(image);
    }
}

}  // namespace
}  // namespace korvane
