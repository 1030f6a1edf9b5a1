// The PE views on images the tests build: every view's rows with their labels and formats,
// the value tables, import and export tables, and PE32+ read by its own layout.
#include <gtest/gtest.h>

#include <algorithm>

#include "pe/pe_format.h"
#include "pe/pe_image.h"
#include "pe/pe_texts.h"
#include "pe/pe_views.h"
#include "tests/pe/pe_builder.h"

namespace korvane {
namespace {

using test::Bytes;
using test::PeBuilder;

// Holds a built image together with the PeImage that reads it. The builder form calls Build()
// once, so the builder must be fully set up before a Loaded is made; the Bytes form takes images
// that a test has patched by hand. In both, image is attached to the member bytes rather than to
// the parameter, because b has been moved from by then. bytes is declared first, so it is
// destroyed after image.
struct Loaded {
    Bytes bytes;
    PeImage image;
    explicit Loaded(const PeBuilder& builder) : bytes(builder.Build()) { image.Attach(bytes); }
    explicit Loaded(Bytes b) : bytes(std::move(b)) { image.Attach(bytes); }
};

// Builds expected rows from label and value alone, leaving detail at its default. Views that fill
// the detail column therefore go through Plain before they are compared with this.
PeRows rows(std::initializer_list<std::pair<const char*, const char*>> list) {
    PeRows out;
    for (const auto& [label, value] : list) out.push_back({label, value});
    return out;
}

// The first n rows: the tool's own, before the rows added after them.
PeRows Prefix(PeRows r, std::size_t n) {
    // Shrinks but never grows: resize on a shorter result would add blank rows, whereas leaving it
    // alone makes the comparison fail on the row count.
    if (r.size() > n) r.resize(n);
    return r;
}
// The rows without their detail column.
PeRows Plain(PeRows r) {
    // Works on the by-value copy, so the caller's rows keep their detail; the cleared texts then
    // equal the empty ones that rows() leaves.
    for (PeInfoRow& row : r) row.detail.clear();
    return r;
}

TEST(PeViews, TypicalExecutable) {
    PeBuilder pe = test::typical_exe();
    // The top bit is set on purpose: read as a signed 32-bit number this would print as negative,
    // while the checksum row below expects 2147483648.
    pe.check_sum = 0x80000000;
    pe.linker_major = 6;
    pe.linker_minor = 0;
    // Only some version halves are set here; the expected "4.0" also relies on the minor number
    // that typical_exe leaves in place.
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
    // The flag row names the bits 0x1, 0x2, 0x4, 0x8 and 0x100. The optional header size is 96
    // fixed bytes plus 16 directories of 8 bytes, which gives 224.
    EXPECT_EQ(DescribeFileHeader(l.image),
              rows({{"CPU", "Inter ix86"},
                    {"文件节数:", "3"},
                    {"Optional大小:", "224"},
                    {"文件类型:",
                     "不包含重定位信息 | 可执行文件(EXE) | LINE_NUMS_STRIPPED | "
                     "LOCAL_SYMS_STRIPPED | 32BIT_MACHINE"},
                    {"时间戳:", "2010-09-13 11:59:48 UTC (0x4c8e1234)"}}));
    // The first 17 rows, indexes 0 to 16, keep their positions, and kFieldCases addresses them by
    // number. What follows at index 17 depends on the DLL characteristics, so it is left out here.
    EXPECT_EQ(Prefix(DescribeOptionalHeader(l.image), 17),
              rows({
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
                  {"校验和:", "2147483648"},
                  {"用户界面子系统:", "Windows GUI(图形界面)"},
              }));
    // The last two rows differ because one is the size in memory and the other the raw size: 0xb
    // bytes of code are rounded up to the file alignment of 0x200.
    EXPECT_EQ(Prefix(DescribeSection(l.image, 0), 7), rows({
                                                          {"节名", ".text"},
                                                          {"节属性:", "0x60000020"},
                                                          {"虚拟偏移地址:", "0x1000"},
                                                          {"节的文件偏移:", "0x200"},
                                                          {"重定位信息数量:", "3"},
                                                          {"节中实际数据大小:", "0xb"},
                                                          {"文件中节对齐后的大小:", "0x200"},
                                                      }));
    // The first row carries the module count inside its label, so module k is found at row k + 1.
    EXPECT_EQ(DescribeImportModules(l.image),
              rows({{"导入模块总数:2", ""}, {"KERNEL32.dll", ""}, {"USER32.dll", ""}}));
    // For an import by name, the number in the label is the hint stored before the name, not an
    // ordinal. The address table slot sits in detail, which Plain removes here and the check below
    // reads.
    EXPECT_EQ(Plain(DescribeImportFunctions(l.image, 0)),
              rows({{"函数索引:291", "ExitProcess"}, {"函数索引:512", "GetModuleHandleA"}}));
    EXPECT_EQ(Plain(DescribeImportFunctions(l.image, 1)), rows({{"函数索引:445", "MessageBoxA"}}));
    // The import address table slot of each entry.
    EXPECT_EQ(DescribeImportFunctions(l.image, 0)[1].detail,
              "IAT " + pe_format::hex(l.image.ImportDescriptor(0).first_thunk + 4));
    // Without an export directory both views give one explanatory row instead of an empty list.
    EXPECT_EQ(DescribeExportDirectory(l.image), rows({{"没有导出表", ""}}));
    EXPECT_EQ(DescribeNameExports(l.image), rows({{"没有导出表", ""}}));
}

// One header field changed, one row looked at.
struct FieldCase {
    // Printed when a check fails, since all the cases share one test body.
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture anything.
    void (*set)(PeBuilder&);
    // The view whose output is inspected; it runs on the image built after set has been applied.
    PeRows (*view)(const PeImage&);
    // Zero-based index into that view's rows. Inserting a row earlier in a view shifts every case
    // that points past it.
    std::size_t row;
    // The exact text expected in the value column; label and detail are not compared.
    const char* value;
};

// File header rows are 0 machine, 1 section count, 2 optional header size, 3 flags and 4 time
// stamp; in the optional header, 15 is the checksum and 16 the subsystem. Flags are not listed in
// strict bit order: 0x2102 gives EXE (0x2), then DLL (0x2000), and only then 32BIT_MACHINE
// (0x100). A lone bit without a name appears as hex, and no bits at all as 未知. Counts of 0xFFFF
// must be shown as stored, even though the image holds nothing of that size.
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
    {"Machine AMD64", [](PeBuilder& p) { p.machine = 0x8664; }, DescribeFileHeader, 0, "AMD64"},
    {"Machine ARM64", [](PeBuilder& p) { p.machine = 0xAA64; }, DescribeFileHeader, 0, "ARM64"},
    {"Machine ARMNT", [](PeBuilder& p) { p.machine = 0x01C4; }, DescribeFileHeader, 0, "ARMNT"},
    {"Machine IA64", [](PeBuilder& p) { p.machine = 0x0200; }, DescribeFileHeader, 0, "IA64"},
    {"no flag", [](PeBuilder& p) { p.characteristics = 0; }, DescribeFileHeader, 3, "未知"},
    {"an unnamed bit", [](PeBuilder& p) { p.characteristics = 0x0040; }, DescribeFileHeader, 3,
     "0x40"},
    {"time stamp 0", [](PeBuilder& p) { p.time_date_stamp = 0; }, DescribeFileHeader, 4,
     "1970-01-01 00:00:00 UTC (0x0)"},
    {"time stamp last", [](PeBuilder& p) { p.time_date_stamp = 0xFFFFFFFF; }, DescribeFileHeader, 4,
     "2106-02-07 06:28:15 UTC (0xffffffff)"},
    {"time stamp leap day", [](PeBuilder& p) { p.time_date_stamp = 951782400; }, DescribeFileHeader,
     4, "2000-02-29 00:00:00 UTC (0x38bb0c00)"},
    {"exactly 0x0001", [](PeBuilder& p) { p.characteristics = 0x0001; }, DescribeFileHeader, 3,
     "不包含重定位信息"},
    {"exactly 0x0002", [](PeBuilder& p) { p.characteristics = 0x0002; }, DescribeFileHeader, 3,
     "可执行文件(EXE)"},
    {"exactly 0x2000", [](PeBuilder& p) { p.characteristics = 0x2000; }, DescribeFileHeader, 3,
     "动态链接库(DLL)"},
    {"flags together", [](PeBuilder& p) { p.characteristics = 0x2102; }, DescribeFileHeader, 3,
     "可执行文件(EXE) | 动态链接库(DLL) | 32BIT_MACHINE"},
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
    {"CheckSum unsigned", [](PeBuilder& p) { p.check_sum = 0xFFFFFFFF; }, DescribeOptionalHeader,
     15, "4294967295"},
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
        PeBuilder pe = test::typical_exe();
        // Has to come before Loaded, whose constructor builds the bytes; a later change to pe
        // would not reach the image.
        c.set(pe);
        Loaded l(pe);
        const PeRows r = c.view(l.image);
        // Guards the indexing below. A failed ASSERT leaves the whole test, so the cases after it
        // do not run.
        ASSERT_LT(c.row, r.size()) << c.name;
        EXPECT_EQ(r[c.row].value, c.value) << c.name;
    }
}

// Bit 0 alone decides whether the DllMain row exists. 0x8141 has it set among other flags, and
// 0xFFFE has every bit except it, so neither neighbouring bits nor a nonzero value may trigger the
// row.
TEST(PeViews, DllMainRowOnlyWithBitZero) {
    for (const std::uint16_t flags : {0x0000, 0x0001, 0x0040, 0x8141, 0xFFFE}) {
        PeBuilder pe = test::typical_exe();
        pe.dll_characteristics = flags;
        Loaded l(pe);
        const PeRows r = DescribeOptionalHeader(l.image);
        ASSERT_GT(r.size(), 18u);
        // When present, the row takes index 17, the place where the format row otherwise stands.
        // Fixed indexes beyond 16 are therefore valid only for a known state of bit 0.
        if (flags & 1)
            EXPECT_EQ(r[17], (PeInfoRow{"何时调用DllMain:", "第一次加载"}));
        else
            EXPECT_EQ(r[17].label, pe_texts::kOptionalFormat) << flags;
    }
}

TEST(PeViews, DllCharacteristicsFlagsAndDataDirectories) {
    struct Case {
        std::uint16_t flags;
        const char* value;
    };
    // Named bits are listed from low to high after the raw value: 0x8160 splits into 0x20, 0x40,
    // 0x100 and 0x8000. Zero still gets a word of its own instead of an empty list.
    const Case cases[] = {
        {0x0000, "0x0 无"},
        {0x0140, "0x140 DYNAMIC_BASE(ASLR) | NX_COMPAT(DEP)"},
        {0x8160,
         "0x8160 HIGH_ENTROPY_VA | DYNAMIC_BASE(ASLR) | NX_COMPAT(DEP) | "
         "TERMINAL_SERVER_AWARE"},
        {0x0003, "0x3 0x1 | 0x2"},  // reserved bits by value
    };
    for (const Case& c : cases) {
        PeBuilder pe = test::typical_exe();
        pe.dll_characteristics = c.flags;
        Loaded l(pe);
        const PeRows r = DescribeOptionalHeader(l.image);
        // Searched by label because the position moves: the 0x0003 case has bit 0 set, which puts
        // the DllMain row in front.
        const auto row = std::find_if(r.begin(), r.end(), [](const PeInfoRow& x) {
            return x.label == pe_texts::kDllCharacteristics;
        });
        ASSERT_NE(row, r.end());
        EXPECT_EQ(row->value, c.value);
    }
    Loaded l(test::typical_exe());
    const PeRows r = DescribeOptionalHeader(l.image);
    // 16 directories after the count; the import table's with its RVA and size.
    ASSERT_EQ(r.back().label, "数据目录15 保留");
    // Counting from the end avoids the optional DllMain row. Directory k sits at r.size() - 16 +
    // k, so the count row is at -17 and the import table, directory 1, at -15.
    EXPECT_EQ(r[r.size() - 17], (PeInfoRow{"数据目录数:", "16"}));
    EXPECT_EQ(r[r.size() - 15].label, "数据目录1 导入表");
    // The address is taken from the image, but the size is a literal that has to match the imports
    // typical_exe builds.
    EXPECT_EQ(r[r.size() - 15].value,
              pe_format::hex(l.image.DataDirectory(1)->virtual_address) + " 大小 0xab");
}

TEST(PeViews, SectionNames) {
    PeBuilder pe;
    pe.sections.push_back({".text", Bytes(16, 0x90)});
    pe.sections.push_back({"ABCDEFGH", Bytes(16)});  // all eight used: no terminator
    pe.sections.push_back({"", Bytes(16)});
    // The explicit length keeps the byte after the NUL in the string; the view must then stop at
    // that NUL and show only "a".
    pe.sections.push_back({std::string("a\0b", 3), Bytes(16)});
    Loaded l(pe);
    EXPECT_EQ(DescribeSection(l.image, 0)[0].value, ".text");
    EXPECT_EQ(DescribeSection(l.image, 1)[0].value, "ABCDEFGH");
    EXPECT_EQ(DescribeSection(l.image, 1)[1].value,
              "0x60000020");  // the name did not run into VirtualSize
    // An empty name stays empty, with no placeholder text.
    EXPECT_EQ(DescribeSection(l.image, 2)[0].value, "");
    EXPECT_EQ(DescribeSection(l.image, 3)[0].value, "a");
}

// Entries are written as {true, ordinal} or {false, hint, name}. The four modules cover ordinals
// only, a mix of both kinds, a module read through FirstThunk, and a module with no functions.
TEST(PeViews, ImportsByOrdinalAndNameAndFirstThunkOnly) {
    PeBuilder pe;
    pe.sections.push_back({".text", Bytes{0xC3}});
    pe.imports.push_back({"WS2_32.dll", {{true, 0x0010}, {true, 0xFFFF}, {true, 1}}});
    pe.imports.push_back({"mixed.dll", {{false, 0xFFFF, "Named"}, {true, 0x0017}, {false, 0, ""}}});
    // The entries of this module have to be found through FirstThunk, which in an unbound file on
    // disk holds the same kind of thunks as the lookup table.
    pe.imports.push_back({"old.dll", {{false, 7, "FromFirstThunk"}}, true});
    // A module without functions still counts as one of the four, though its function view is
    // empty.
    pe.imports.push_back({"empty.dll", {}});
    Loaded l(pe);
    EXPECT_EQ(l.image.ImportModuleCount(), 4);
    EXPECT_EQ(Plain(DescribeImportFunctions(l.image, 0)),
              rows({{"序号导出函数:", "16"}, {"序号导出函数:", "65535"}, {"序号导出函数:", "1"}}));
    // The last entry has hint 0 and an empty name and must still give a row: only a zero thunk
    // ends the list, not an empty name.
    EXPECT_EQ(Plain(DescribeImportFunctions(l.image, 1)),
              rows({{"函数索引:65535", "Named"}, {"序号导出函数:", "23"}, {"函数索引:0", ""}}));
    EXPECT_EQ(Plain(DescribeImportFunctions(l.image, 2)), rows({{"函数索引:7", "FromFirstThunk"}}));
    EXPECT_TRUE(DescribeImportFunctions(l.image, 3).empty());
    // Index 4 equals the module count and is thus the first one out of range; it and -1 give no
    // rows rather than a message.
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
    // With no import table the count row is replaced by a single message, so row 0 is not always a
    // total.
    EXPECT_EQ(DescribeImportModules(l.image), rows({{"模块没有导入表", ""}}));
}

TEST(PeViews, DllExportingFiveFunctionsThreeByName) {
    PeBuilder pe;
    pe.characteristics = 0x2000;
    pe.sections.push_back({".text", Bytes(0x60, 0xC3)});
    // The arguments are the module name, the ordinal base, the number of functions, and the names
    // with their zero-based function slots. Slots 0, 3 and 4 on base 5 give the ordinals 5, 8 and
    // 9 checked below; slots 1 and 2 stay nameless.
    pe.exports = test::TestExports{"sample.dll", 5, 5, {{"Alpha", 0}, {"Beta", 3}, {"Gamma", 4}}};
    Loaded l(pe);
    ASSERT_TRUE(l.image.HasExports());
    const std::uint32_t rva = pe.export_rva;
    // The tables follow the 40-byte directory: five 4-byte function addresses reach offset 60, and
    // three 4-byte name addresses reach 72, where the name ordinals begin. The c_str() pointers
    // belong to temporaries that live only until this full expression ends, so the rows() call
    // must stay inside it.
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

// Ordinals are computed in 32 bits and shown signed. With base 0xFFFFFFFF, slot 1 wraps round to 0
// and slot 0 remains 0xFFFFFFFF, printed as -1; the base row prints the same way.
TEST(PeViews, ExportOrdinalIsSigned32Bit) {
    PeBuilder pe;
    pe.sections.push_back({".text", Bytes{0xC3}});
    pe.exports = test::TestExports{"x.dll", 0xFFFFFFFF, 2, {{"Wraps", 1}, {"Min", 0}}};
    Loaded l(pe);
    EXPECT_EQ(DescribeNameExports(l.image), rows({{"0", "Wraps"}, {"-1", "Min"}}));
    EXPECT_EQ(DescribeExportDirectory(l.image)[1].value, "-1");
}

// PE32+ by its own layout: a 64-bit ImageBase, no BaseOfData, 64-bit stack and heap sizes, the
// data directories 16 bytes further on, 64-bit thunks with the ordinal flag in bit 63, and the
// section table after the 240-byte optional header.
TEST(PeViews, Pe32PlusByItsOwnLayout) {
    PeBuilder pe = test::typical_exe();
    pe.pe32_plus = true;
    pe.machine = 0x8664;
    pe.image_base = 0x0000000140000000ull;
    pe.imports.push_back({"ORD.dll", {{true, 0x0123}, {false, 9, "Named"}}});
    pe.exports = test::TestExports{"x64.dll", 1, 2, {{"Two", 1}}};
    Bytes b = pe.Build();
    // Stack reserve, a 64-bit field, with a high half.
    test::put64(b, 0x80 + 0x18 + 72, 0x0000000200100000ull);
    Loaded l(b);
    ASSERT_TRUE(l.image.IsPe());
    EXPECT_EQ(l.image.Format(), PeFormat::pe32_plus);
    const PeRows opt = DescribeOptionalHeader(l.image);
    // The row for the absent field is kept with a placeholder, so ImageBase stays at index 7 as in
    // PE32.
    EXPECT_EQ(opt[6].value, pe_texts::kNotInLayout);  // no BaseOfData
    EXPECT_EQ(opt[7].value, "0x140000000");
    EXPECT_EQ(opt[8].value, "0x1000");
    // Index 17 holds the format row only because bit 0 of the DLL characteristics is clear in this
    // image.
    EXPECT_EQ(opt[17], (PeInfoRow{"可选头格式:", "PE32+ (0x20b)"}));
    EXPECT_EQ(opt[19], (PeInfoRow{"栈保留大小:", "0x200100000"}));
    EXPECT_EQ(DescribeFileHeader(l.image)[0].value, "AMD64");
    EXPECT_EQ(DescribeFileHeader(l.image)[2].value, "240");
    // The section table begins at 0x80 + 0x18 + 240 = 0x188. A reader assuming the 224-byte PE32
    // header would start 16 bytes too early and garble these values.
    EXPECT_EQ(Prefix(DescribeSection(l.image, 0), 4), rows({{"节名", ".text"},
                                                            {"节属性:", "0x60000020"},
                                                            {"虚拟偏移地址:", "0x1000"},
                                                            {"节的文件偏移:", "0x400"}}));
    ASSERT_TRUE(l.image.HasImports());
    EXPECT_EQ(DescribeImportModules(l.image)[0].label, "导入模块总数:3");
    EXPECT_EQ(Plain(DescribeImportFunctions(l.image, 0)),
              rows({{"函数索引:291", "ExitProcess"}, {"函数索引:512", "GetModuleHandleA"}}));
    // Thunks are 8 bytes: the second slot is FirstThunk + 8.
    EXPECT_EQ(DescribeImportFunctions(l.image, 0)[1].detail,
              "IAT " + pe_format::hex(l.image.ImportDescriptor(0).first_thunk + 8));
    // 0x0123 is 291, the same number as the hint of ExitProcess above; only the label tells an
    // ordinal from a hint.
    EXPECT_EQ(Plain(DescribeImportFunctions(l.image, 2)),
              rows({{"序号导出函数:", "291"}, {"函数索引:9", "Named"}}));
    EXPECT_EQ(DescribeExportDirectory(l.image)[0].value, "x64.dll");
    EXPECT_EQ(DescribeNameExports(l.image), rows({{"2", "Two"}}));
}

// An unknown magic does not stop the file from being a PE: IsPe stays true, Format reports
// unknown, and Magic returns the stored number so that a message can quote it. 0x20C is one above
// the PE32+ value, so a near match must not pass.
TEST(PeViews, OtherMagicsAreNotReadAsPe32) {
    for (const std::uint16_t magic : {0x107, 0x000, 0x20C, 0xFFFF}) {
        Bytes b = test::typical_exe().Build();
        // The magic is the first field of the optional header, at 0x80 + 0x18 = 0x98.
        test::put16(b, 0x80 + 0x18, magic);
        Loaded l(b);
        EXPECT_TRUE(l.image.IsPe());
        EXPECT_EQ(l.image.Format(), PeFormat::unknown) << magic;
        EXPECT_EQ(l.image.Magic(), magic);
    }
    EXPECT_EQ(pe_texts::unsupported_magic(0x107, true),
              "不支持的可选头格式 (Magic 0x0107): 只能读 PE32 (0x010b) 和 PE32+ (0x020b)");
}

// Every ordinal from Base on, named or not, with its RVA; forwarders as such.
TEST(PeViews, OrdinalExportsWithRvasAndForwarders) {
    PeBuilder pe;
    pe.characteristics = 0x2102;
    pe.sections.push_back({".text", Bytes(0x60, 0xC3)});
    // Two names share slot 2, so the view has to choose one. On base 10 the four slots stand for
    // ordinals 10 to 13.
    pe.exports = test::TestExports{"fw.dll", 10, 4, {{"Named", 2}, {"Alias", 2}, {"Fwd", 3}}};
    Bytes b = pe.Build();
    // A first image over the same bytes, used to turn RVAs into file offsets for the patches
    // below.
    PeImage probe;
    probe.Attach(b);
    const std::uint64_t dir = *probe.RvaToOffset(pe.export_rva);
    // Offset 28 of the export directory holds the RVA of the function address table, whose entries
    // are 4 bytes each: slot 1 is at +4 and slot 3 at +12.
    const std::uint32_t functions = test::get32(b, dir + 28);
    // Slot 1 empty (no export); slot 3 forwards to a text inside the directory.
    test::put32(b, *probe.RvaToOffset(functions) + 4, 0);
    // The directory and its tables take 40 + 16 + 12 + 6 = 74 bytes, so 0x90 lies beyond them, yet
    // below the size of 0xA0 written further down. An export whose address falls inside the
    // directory's range is a forwarder, not code.
    const std::uint32_t text_at = pe.export_rva + 0x90;
    test::put_text(b, *probe.RvaToOffset(text_at), "KERNEL32.HeapAlloc");
    test::put32(b, *probe.RvaToOffset(functions) + 12, text_at);
    test::put32(b, 0x80 + 0x18 + 96 + 4, 0xA0);  // the export directory's size covers the text
    // Made only after all the patches, because it takes its own copy of b.
    Loaded l(b);
    EXPECT_EQ(
        DescribeOrdinalExports(l.image),
        rows({{"10", "0x1000"}, {"12", "Named  0x1020"}, {"13", "Fwd  → KERNEL32.HeapAlloc"}}));
    const std::optional<PeExports> e = l.image.Exports();
    ASSERT_TRUE(e);
    // The empty slot is dropped, not kept as a blank entry, so positions here are not slots:
    // functions[2] is slot 3, ordinal 13.
    ASSERT_EQ(e->functions.size(), 3u);
    EXPECT_EQ(e->functions[2].forwarder->bytes, "KERNEL32.HeapAlloc");
    EXPECT_EQ(e->functions[1].name->bytes, "Named");  // the first of its two names
    EXPECT_FALSE(e->functions[0].name);
    Loaded none(test::typical_exe());
    EXPECT_EQ(DescribeOrdinalExports(none.image), rows({{"没有导出表", ""}}));
}

// Names that are not UTF-8 are read as GBK; what is neither stays as bytes for the escaping.
TEST(PeViews, GbkNamesAreDecoded) {
    PeBuilder pe;
    pe.sections.push_back({".text", Bytes{0xC3}});
    // The four bytes are not valid UTF-8, so the reader falls back to GBK and must arrive at the
    // same text as the third module, which is UTF-8 from the start.
    pe.imports.push_back({"\xD6\xD0\xCE\xC4.dll", {{true, 1}}});  // "中文.dll" in GBK
    pe.imports.push_back({"\xFF\xFF.dll", {{true, 1}}});          // neither
    pe.imports.push_back({"中文.dll", {{true, 1}}});              // UTF-8 already
    Loaded l(pe);
    const PeRows r = DescribeImportModules(l.image);
    // Row 0 is the module count, so the three modules are rows 1 to 3.
    EXPECT_EQ(r[1].label, "中文.dll");
    EXPECT_EQ(r[2].label, "\xFF\xFF.dll");
    EXPECT_EQ(r[3].label, "中文.dll");
}

}  // namespace
}  // namespace korvane
