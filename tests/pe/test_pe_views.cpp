// The PE views on images the tests build: every view's rows with their labels and formats,
// the value tables, import and export tables, and PE32+ read with the 32-bit layout.
#include <gtest/gtest.h>

#include "pe/pe_format.h"
#include "pe/pe_image.h"
#include "pe/pe_texts.h"
#include "pe/pe_views.h"
#include "tests/pe/pe_builder.h"

namespace korvane {
namespace {

using test::Bytes;
using test::PeBuilder;

// Keeps an image together with the bytes it was attached to. Attach gets the member and not the
// constructor's argument, so those bytes exist as long as the image does; bytes is declared first,
// so it is filled before image and destroyed after it.
struct Loaded {
    Bytes bytes;
    PeImage image;
    explicit Loaded(const PeBuilder& builder) : bytes(builder.Build()) { image.Attach(bytes); }
    explicit Loaded(Bytes b) : bytes(std::move(b)) { image.Attach(bytes); }
};

// Turns literal pairs into PeRows so that one EXPECT_EQ checks a view's order, count, labels and
// values at once. Callers may pass hex(...).c_str(), since the temporary string lives until the
// full expression with the comparison ends.
PeRows rows(std::initializer_list<std::pair<const char*, const char*>> list) {
    PeRows out;
    for (const auto& [label, value] : list) out.push_back({label, value});
    return out;
}

// The version pairs all differ (6.0, 4.0, 1.2, 5.1), so a row that read a neighbouring field would
// fail here.
TEST(PeViews, TypicalExecutable) {
    PeBuilder pe = test::typical_exe();
    // The smallest value with the top bit set: read as signed 32-bit it is 0x80000000 - 2^32 =
    // -2147483648, which the checksum row prints in decimal.
    pe.check_sum = 0x80000000;
    pe.linker_major = 6;
    pe.linker_minor = 0;
    pe.os_major = 4;
    pe.image_major = 1;
    pe.image_minor = 2;
    pe.subsystem_major = 5;
    pe.subsystem_minor = 1;
    pe.size_of_initialized_data = 0x600;
    pe.size_of_uninitialized_data = 0x10;
    pe.sections[0].relocations = 3;
    Loaded l(pe);
    ASSERT_TRUE(l.image.IsPe());
    EXPECT_EQ(l.image.NtOffset(), 0x80u);
    EXPECT_EQ(l.image.SectionCount(), 3);

    EXPECT_EQ(DescribeDosHeader(l.image), rows({{"NTHeader偏移地址:", "0x80"}}));
    // 224 is the size of the PE32 optional header: 96 bytes of fields and 16 data directories of 8
    // bytes. The file type reads 未知 because the builder's Characteristics does not equal one of
    // the single values the view names.
    EXPECT_EQ(DescribeFileHeader(l.image), rows({{"CPU", "Inter ix86"},
                                                 {"文件节数:", "3"},
                                                 {"Optional大小:", "224"},
                                                 {"文件类型:", "未知"}}));
    // Seventeen rows, as bit 0 of DllCharacteristics is clear. The image size 0x4000 is one 0x1000
    // page for the headers and one for each of the three sections.
    EXPECT_EQ(DescribeOptionalHeader(l.image), rows({
                                                   {"连接器版本号:", "6.0"},
                                                   {"代码长度:", "0x200"},
                                                   {"初始化数据长度:", "0x600"},
                                                   {"未初始化数据长度:", "0x10"},
                                                   {"第一条指令地址:", "0x1000"},
                                                   {"代码段基址:", "0x1000"},
                                                   {"数据段基址:", "0x2000"},
                                                   {"优先加载位置:", "0x400000"},
                                                   {"内存对齐粒度:", "0x1000"},
                                                   {"文件对齐粒度:", "0x200"},
                                                   {"OS最低版本:", "4.0"},
                                                   {"自定位版本:", "1.2"},
                                                   {"最低子系统版本:", "5.1"},
                                                   {"内存映像大小:", "0x4000"},
                                                   {"头和节表大小:", "0x200"},
                                                   {"校验和:", "-2147483648"},
                                                   {"用户界面子系统:", "Windows GUI(图形界面)"},
                                               }));
    // 0xb is the length before alignment, 11 bytes; the last row has it raised to the file
    // alignment of 0x200.
    EXPECT_EQ(DescribeSection(l.image, 0), rows({
                                               {"节名", ".text"},
                                               {"节属性:", "0x60000020"},
                                               {"虚拟偏移地址:", "0x1000"},
                                               {"节的文件偏移:", "0x200"},
                                               {"重定位信息数量:", "3"},
                                               {"节中实际数据大小:", "0xb"},
                                               {"文件中节对齐后的大小:", "0x200"},
                                           }));
    // The count sits in the label of row 0 with an empty value, so module i is found in row i + 1.
    EXPECT_EQ(DescribeImportModules(l.image),
              rows({{"导入模块总数:2", ""}, {"KERNEL32.dll", ""}, {"USER32.dll", ""}}));
    EXPECT_EQ(DescribeImportFunctions(l.image, 0),
              rows({{"函数索引:291", "ExitProcess"}, {"函数索引:512", "GetModuleHandleA"}}));
    EXPECT_EQ(DescribeImportFunctions(l.image, 1), rows({{"函数索引:445", "MessageBoxA"}}));
    EXPECT_EQ(DescribeExportDirectory(l.image), rows({{"没有导出表", ""}}));
    EXPECT_EQ(DescribeNameExports(l.image), rows({{"没有导出表", ""}}));
}

// One header field changed, one row looked at.
struct FieldCase {
    const char* name;
    void (*set)(PeBuilder&);
    PeRows (*view)(const PeImage&);
    // Zero-based position in the rows the view returns, so a row inserted into a view shifts the
    // cases after it.
    std::size_t row;
    const char* value;
};

// The file type is compared as a whole value: 0x2102 holds the bits 0x2000 and 0x0002, yet reads
// 未知. The checksum is signed, 0x7FFFFFFF staying positive and 0xFFFFFFFF reading -1, while version
// parts are unsigned: the linker bytes 0xFF and 0x80 read 255.128 and not -1.-128. The two 0xFFFF
// cases show that a size and a count are printed as stored, even when the file cannot match them.
const FieldCase kFieldCases[] = {
    {"Machine 0x014D", [](PeBuilder& p) { p.machine = 0x014D; }, DescribeFileHeader, 0,
     "Inter i860"},
    {"Machine 0x0162", [](PeBuilder& p) { p.machine = 0x0162; }, DescribeFileHeader, 0,
     "MIPS R3000"},
    {"Machine 0x0166", [](PeBuilder& p) { p.machine = 0x0166; }, DescribeFileHeader, 0,
     "MIPS R4000"},
    {"Machine 0x0183 is the Alpha", [](PeBuilder& p) { p.machine = 0x0183; }, DescribeFileHeader, 0,
     "DEC Alpha AXP"},
    {"Machine 0x0184", [](PeBuilder& p) { p.machine = 0x0184; }, DescribeFileHeader, 0, "未知"},
    {"Machine AMD64", [](PeBuilder& p) { p.machine = 0x8664; }, DescribeFileHeader, 0, "未知"},
    {"exactly 0x0001", [](PeBuilder& p) { p.characteristics = 0x0001; }, DescribeFileHeader, 3,
     "不包含重定位信息"},
    {"exactly 0x0002", [](PeBuilder& p) { p.characteristics = 0x0002; }, DescribeFileHeader, 3,
     "可执行文件(EXE)"},
    {"exactly 0x2000", [](PeBuilder& p) { p.characteristics = 0x2000; }, DescribeFileHeader, 3,
     "动态链接库(DLL)"},
    {"flags together", [](PeBuilder& p) { p.characteristics = 0x2102; }, DescribeFileHeader, 3,
     "未知"},
    {"SizeOfOptionalHeader as read", [](PeBuilder& p) { p.size_of_optional_header = 0xFFFF; },
     DescribeFileHeader, 2, "65535"},
    {"NumberOfSections as read", [](PeBuilder& p) { p.number_of_sections = 0xFFFF; },
     DescribeFileHeader, 1, "65535"},
    {"Subsystem 1", [](PeBuilder& p) { p.subsystem = 1; }, DescribeOptionalHeader, 16,
     "不需要子系统(驱动)"},
    {"Subsystem 3", [](PeBuilder& p) { p.subsystem = 3; }, DescribeOptionalHeader, 16,
     "Windows CUI(控制台)"},
    {"Subsystem 4", [](PeBuilder& p) { p.subsystem = 4; }, DescribeOptionalHeader, 16, "未知"},
    {"Subsystem 5", [](PeBuilder& p) { p.subsystem = 5; }, DescribeOptionalHeader, 16,
     "OS/2字符模式"},
    {"Subsystem 6", [](PeBuilder& p) { p.subsystem = 6; }, DescribeOptionalHeader, 16, "未知"},
    {"Subsystem 7", [](PeBuilder& p) { p.subsystem = 7; }, DescribeOptionalHeader, 16,
     "Posix字符模式"},
    {"Subsystem 9", [](PeBuilder& p) { p.subsystem = 9; }, DescribeOptionalHeader, 16, "未知"},
    {"CheckSum -1", [](PeBuilder& p) { p.check_sum = 0xFFFFFFFF; }, DescribeOptionalHeader, 15,
     "-1"},
    {"CheckSum positive", [](PeBuilder& p) { p.check_sum = 0x7FFFFFFF; }, DescribeOptionalHeader,
     15, "2147483647"},
    {"linker bytes unsigned", [](PeBuilder& p) { p.linker_major = 0xFF, p.linker_minor = 0x80; },
     DescribeOptionalHeader, 0, "255.128"},
    {"versions unsigned", [](PeBuilder& p) { p.os_major = 0xFFFF, p.os_minor = 1; },
     DescribeOptionalHeader, 10, "65535.1"},
    {"hex without zeros", [](PeBuilder& p) { p.image_base = 0x10000000; }, DescribeOptionalHeader,
     7, "0x10000000"},
    {"hex of 0", [](PeBuilder& p) { p.size_of_uninitialized_data = 0; }, DescribeOptionalHeader, 3,
     "0x0"},
    {"hex lower case", [](PeBuilder& p) { p.size_of_code = 0xABCDEF01; }, DescribeOptionalHeader, 1,
     "0xabcdef01"},
};

TEST(PeViews, HeaderFieldTables) {
    for (const FieldCase& c : kFieldCases) {
        // A fresh builder for each case, so one case's change cannot reach the next.
        PeBuilder pe = test::typical_exe();
        c.set(pe);
        Loaded l(pe);
        const PeRows r = c.view(l.image);
        ASSERT_LT(c.row, r.size()) << c.name;
        EXPECT_EQ(r[c.row].value, c.value) << c.name;
    }
}

// Only bit 0 decides the extra row. 0x0001 and 0x8141 have it set and give 18 rows; 0x0000, 0x0040
// and 0xFFFE, which sets every other bit, stay at 17.
TEST(PeViews, DllMainRowOnlyWithBitZero) {
    for (const std::uint16_t flags : {0x0000, 0x0001, 0x0040, 0x8141, 0xFFFE}) {
        PeBuilder pe = test::typical_exe();
        pe.dll_characteristics = flags;
        Loaded l(pe);
        const PeRows r = DescribeOptionalHeader(l.image);
        ASSERT_EQ(r.size(), (flags & 1) ? 18u : 17u) << flags;
        if (flags & 1) {
            EXPECT_EQ(r[17], (PeInfoRow{"何时调用DllMain:", "第一次加载"}));
        }
    }
}

// A section name is an eight-byte field that ends at its first zero byte, or at its full width if
// there is none.
TEST(PeViews, SectionNames) {
    PeBuilder pe;
    pe.sections.push_back({".text", Bytes(16, 0x90)});
    pe.sections.push_back({"ABCDEFGH", Bytes(16)});  // all eight used: no terminator
    pe.sections.push_back({"", Bytes(16)});
    // The explicit length 3 keeps the embedded zero in the string; built from the literal alone it
    // would already stop after a.
    pe.sections.push_back({std::string("a\0b", 3), Bytes(16)});
    Loaded l(pe);
    EXPECT_EQ(DescribeSection(l.image, 0)[0].value, ".text");
    EXPECT_EQ(DescribeSection(l.image, 1)[0].value, "ABCDEFGH");
    EXPECT_EQ(DescribeSection(l.image, 1)[1].value,
              "0x60000020");  // the name did not run into VirtualSize
    EXPECT_EQ(DescribeSection(l.image, 2)[0].value, "");
    EXPECT_EQ(DescribeSection(l.image, 3)[0].value, "a");
}

// An import is listed either by ordinal (序号导出函数, number in the value) or by name (函数索引, hint in
// the label), decided for each function and not for the module.
TEST(PeViews, ImportsByOrdinalAndNameAndFirstThunkOnly) {
    PeBuilder pe;
    pe.sections.push_back({".text", Bytes{0xC3}});
    pe.imports.push_back({"WS2_32.dll", {{true, 0x0010}, {true, 0xFFFF}, {true, 1}}});
    // The empty name with hint 0 still has to give a row; the list does not end there.
    pe.imports.push_back({"mixed.dll", {{false, 0xFFFF, "Named"}, {true, 0x0017}, {false, 0, ""}}});
    pe.imports.push_back({"old.dll", {{false, 7, "FromFirstThunk"}}, true});
    pe.imports.push_back({"empty.dll", {}});
    Loaded l(pe);
    EXPECT_EQ(l.image.ImportModuleCount(), 4);
    EXPECT_EQ(DescribeImportFunctions(l.image, 0),
              rows({{"序号导出函数:", "16"}, {"序号导出函数:", "65535"}, {"序号导出函数:", "1"}}));
    EXPECT_EQ(DescribeImportFunctions(l.image, 1),
              rows({{"函数索引:65535", "Named"}, {"序号导出函数:", "23"}, {"函数索引:0", ""}}));
    EXPECT_EQ(DescribeImportFunctions(l.image, 2), rows({{"函数索引:7", "FromFirstThunk"}}));
    EXPECT_TRUE(DescribeImportFunctions(l.image, 3).empty());
    // 4 is one past the last module; like -1 it gives an empty list.
    EXPECT_TRUE(DescribeImportFunctions(l.image, 4).empty());
    EXPECT_TRUE(DescribeImportFunctions(l.image, -1).empty());
    EXPECT_EQ(DescribeImportModules(l.image)[0].label, "导入模块总数:4");
}

TEST(PeViews, WithoutImports) {
    PeBuilder pe;
    pe.sections.push_back({".text", Bytes{0xC3}});
    Loaded l(pe);
    EXPECT_FALSE(l.image.HasImports());
    EXPECT_EQ(l.image.ImportModuleCount(), 0);
    EXPECT_EQ(DescribeImportModules(l.image), rows({{"模块没有导入表", ""}}));
}

TEST(PeViews, DllExportingFiveFunctionsThreeByName) {
    PeBuilder pe;
    pe.characteristics = 0x2000;
    pe.sections.push_back({".text", Bytes(0x60, 0xC3)});
    // Five functions from Base 5 have ordinals 5 to 9. Those at index 1 and 2 have no name, so
    // they count in the total but do not appear among the name exports.
    pe.exports = test::TestExports{"sample.dll", 5, 5, {{"Alpha", 0}, {"Beta", 3}, {"Gamma", 4}}};
    Loaded l(pe);
    ASSERT_TRUE(l.image.HasExports());
    const std::uint32_t rva = pe.export_rva;
    // The directory itself takes 40 bytes; five 4-byte function addresses follow, up to 60, then
    // three 4-byte name addresses, up to 72, where the ordinal table begins.
    EXPECT_EQ(DescribeExportDirectory(l.image),
              rows({
                  {"模块内部名称:", "sample.dll"},
                  {"基数:", "5"},
                  {"引出函数总数:", "5"},
                  {"名字引出:", "3"},
                  {"函数RVA首地址:", pe_format::hex(rva + 40).c_str()},
                  {"函数名称RVA首地址:", pe_format::hex(rva + 60).c_str()},
                  {"函数索引RVA首地址:", pe_format::hex(rva + 72).c_str()},
              }));
    // Each name with its export's ordinal: Base plus its entry of the name-ordinal table.
    EXPECT_EQ(DescribeNameExports(l.image), rows({{"5", "Alpha"}, {"8", "Beta"}, {"9", "Gamma"}}));
    EXPECT_EQ(DescribeFileHeader(l.image)[3].value, "动态链接库(DLL)");
}

TEST(PeViews, ExportOrdinalIsSigned32Bit) {
    PeBuilder pe;
    pe.sections.push_back({".text", Bytes{0xC3}});
    // Base plus index is taken modulo 2^32 and shown signed: 0xFFFFFFFF + 1 wraps to 0, and
    // 0xFFFFFFFF + 0 reads -1. The names keep their table order and are not sorted by ordinal.
    pe.exports = test::TestExports{"x.dll", 0xFFFFFFFF, 2, {{"Wraps", 1}, {"Min", 0}}};
    Loaded l(pe);
    EXPECT_EQ(DescribeNameExports(l.image), rows({{"0", "Wraps"}, {"-1", "Min"}}));
    EXPECT_EQ(DescribeExportDirectory(l.image)[1].value, "-1");
}

TEST(PeViews, Pe32PlusIsReadWithThe32BitLayout) {
    PeBuilder pe = test::typical_exe();
    pe.pe32_plus = true;
    pe.machine = 0x8664;
    pe.image_base = 0x0000000140000000ull;
    Loaded l(pe);
    ASSERT_TRUE(l.image.IsPe());
    const PeRows opt = DescribeOptionalHeader(l.image);
    // BaseOfData's place holds ImageBase's low half, ImageBase's place its high half.
    EXPECT_EQ(opt[6].value, "0x40000000");
    EXPECT_EQ(opt[7].value, "0x1");
    // In PE32 BaseOfData and ImageBase take four bytes each, together the eight of PE32+'s
    // ImageBase, so the next field has the same offset in both.
    EXPECT_EQ(opt[8].value, "0x1000");  // alignments stand where PE32 has them
    // 240 is 16 more than PE32's 224. The section table below is still looked for at 4 + 20 + 224
    // = 248 bytes and not at a place worked out from this field.
    EXPECT_EQ(DescribeFileHeader(l.image)[2].value, "240");
    // The section table is taken 248 bytes after NT, 16 bytes before the real one: "section 0"
    // starts with the last two data directories (zero) and ends in the real first header.
    EXPECT_EQ(DescribeSection(l.image, 0),
              rows({
                  {"节名", ""},
                  {"节属性:", "0x200"},  // the real PointerToRawData
                  {"虚拟偏移地址:", "0x0"},
                  {"节的文件偏移:", "0x74"},   // "t\0\0\0" of ".text"
                  {"重定位信息数量:", "512"},  // the real SizeOfRawData
                  {"节中实际数据大小:", "0x0"},
                  {"文件中节对齐后的大小:", "0x7865742e"},  // ".tex"
              }));
    // The import directory's place (NT+0x80) is PE32+'s LoaderFlags: no imports.
    EXPECT_FALSE(l.image.HasImports());
}

}  // namespace
}  // namespace korvane
