// PeImage: opening through the file layer, the PE check, RVA to file position, and the import
// module accessors.
#include <gtest/gtest.h>

#include <random>

#include "pe/pe_image.h"
#include "tests/pe/pe_builder.h"
#include "tests/platform/temp_folder.h"

namespace korvane {
namespace {

using test::Bytes;
using test::PeBuilder;

// Each step reuses one PeImage, so the order matters: the three failed opens come after a good
// one, and the size and IsPe checks after them show that no failure dropped the mapped file.
TEST(PeImage, OpenMapsTheFileAndAFailedOpenKeepsTheView) {
    TempFolder dir;
    const Bytes first = test::typical_exe().Build();
    ASSERT_TRUE(test::write_file(dir.file("a.exe"), first));
    TempFolder::write(dir.file("empty.exe"), "");
    // Two bytes are enough for a mapping to succeed but not to hold e_lfanew at 0x3C, so this file
    // opens and is still not a PE.
    TempFolder::write(dir.file("short.bin"), "MZ");

    PeImage image;
    EXPECT_FALSE(image.IsPe());  // empty before the first Open
    EXPECT_EQ(image.size(), 0u);
    ASSERT_TRUE(image.Open(dir.file("a.exe")));
    EXPECT_EQ(image.size(), first.size());
    EXPECT_TRUE(image.IsPe());

    EXPECT_FALSE(image.Open(dir.file("missing.exe")));
    EXPECT_FALSE(image.Open(dir.file("empty.exe")));  // an empty file cannot be mapped
    EXPECT_FALSE(image.Open(dir.path().string()));    // a folder
    EXPECT_EQ(image.size(), first.size());            // the previous view stays
    EXPECT_TRUE(image.IsPe());

    ASSERT_TRUE(image.Open(dir.file("short.bin")));  // replaced by the next successful Open
    EXPECT_EQ(image.size(), 2u);
    EXPECT_FALSE(image.IsPe());
}

TEST(PeImage, IsPeLooksAtMzAndTheSignatureOnly) {
    const Bytes good = test::typical_exe().Build();
    struct Case {
        const char* name;
        void (*patch)(Bytes&);
        bool is_pe;
    };
    // The built image has e_lfanew 0x80, so its signature takes bytes 0x80 to 0x83. The patches
    // edit those bytes, move e_lfanew or change the file's length.
    const Case cases[] = {
        {"built image", [](Bytes&) {}, true},
        {"no MZ", [](Bytes& b) { b[1] = 'Y'; }, false},
        {"signature PE\\0\\1", [](Bytes& b) { b[0x83] = 1; }, false},
        {"e_lfanew at other bytes", [](Bytes& b) { test::put32(b, 0x3C, 0x40); }, false},
        {"e_lfanew past the end",
         [](Bytes& b) { test::put32(b, 0x3C, static_cast<std::uint32_t>(b.size())); }, false},
        {"signature cut by the end",
         [](Bytes& b) { test::put32(b, 0x3C, static_cast<std::uint32_t>(b.size() - 2)); }, false},
        {"e_lfanew 0xFFFFFFFF", [](Bytes& b) { test::put32(b, 0x3C, 0xFFFFFFFF); }, false},
        {"signature at the very end",
         [](Bytes& b) {
             // e_lfanew must be stored before the signature is appended, because b.size() is the
             // append position only until the second put32 grows the buffer. The signature then
             // fills the file's last four bytes.
             test::put32(b, 0x3C, static_cast<std::uint32_t>(b.size()));
             test::put32(b, b.size(), 0x4550);
         },
         true},
        {"nothing else examined", [](Bytes& b) { std::fill(b.begin() + 0x84, b.end(), 0xEE); },
         true},
        {"too short for e_lfanew", [](Bytes& b) { b.resize(0x3E); }, false},
    };
    for (const Case& c : cases) {
        // Patches may overwrite or resize the buffer, so each case starts from its own copy.
        Bytes b = good;
        c.patch(b);
        PeImage image;
        image.Attach(b);
        EXPECT_EQ(image.IsPe(), c.is_pe) << c.name;
    }
}

// One lookup and its expected file position; the reason is printed when the check fails.
struct RvaCase {
    std::uint32_t rva, offset;
    const char* why;
};

void ExpectOffsets(const PeBuilder& pe, std::initializer_list<RvaCase> cases) {
    const Bytes b = pe.Build();
    PeImage image;
    image.Attach(b);
    // All headers must lie in the file, or a lookup could fall through to "maps to itself" merely
    // because its section was never walked.
    ASSERT_EQ(image.SectionsInFile(), static_cast<int>(pe.sections.size()));
    for (const RvaCase& c : cases)
        EXPECT_EQ(image.RvaToOffset(c.rva), c.offset) << c.why << std::hex << " rva 0x" << c.rva;
}

// A section matches when VirtualAddress <= rva, compared unsigned, and rva < VirtualAddress +
// SizeOfRawData, compared signed. The result is PointerToRawData + (rva - VirtualAddress), and an
// RVA without a match is returned unchanged. For 0x80000000, .text matches because the value is
// negative as signed: 0x400 + 0x7FFFF000 = 0x7FFFF400.
TEST(PeImage, RvaToOffset) {
    PeBuilder pe;
    pe.sections.push_back({".text", Bytes(0x200, 0x90)});  // VA 0x1000, raw 0x400
    pe.sections.push_back(
        {".data", Bytes(0x10), 0xC0000040, 0, 0x3000});  // raw 0x600 + 0x200, virtual 0x3000
    pe.sections.push_back({".big", Bytes(), 0, 0, std::nullopt, 0x7FFFF000, std::nullopt, 0x2000});
    // It must stay after .text: RVA 0x1010 then resolves through .text to 0x410, while 0x1200,
    // past .text's raw end, reaches this section and gives 0x5200.
    pe.sections.push_back(
        {".again", Bytes(), 0, 0, std::nullopt, 0x1000, 0x5000, 0x1000});  // overlaps .text
    ExpectOffsets(
        pe, {
                {0x0000, 0x0000, "headers map to themselves"},
                {0x0FFF, 0x0FFF, "below the first section"},
                {0x1000, 0x0400, "start of .text"},
                {0x1010, 0x0410, "inside .text: the first match wins over .again"},
                {0x11FF, 0x05FF, "last raw byte of .text"},
                {0x1200, 0x5200, "past .text's raw size, inside .again's"},
                {0x2010, 0x0610, "inside .data's raw size"},
                {0x2200, 0x2200, "virtual tail: beyond SizeOfRawData, below VirtualSize"},
                {0x7FFFF800, 0x7FFFF800, "signed upper bound: VA + size wraps negative, no match"},
                {0x80000000, 0x7FFFF400, "a negative RVA is below every positive end: .text"},
                {0xFFFFFFFF, 0xFFFFF3FF, "last RVA, through .text"},
            });

    // The end 0xFFFFF000 + 0x2000 wraps to 0x1000, which is above the negative RVA 0xFFFFF800, so
    // that one matches. Its position 0xFFFFFF00 + 0x800 wraps to 0x700.
    PeBuilder top;
    top.sections.push_back({".top", Bytes(), 0, 0, std::nullopt, 0xFFFFF000, 0xFFFFFF00, 0x2000});
    ExpectOffsets(top, {
                           {0x0010, 0x0010, "below the section"},
                           {0xFFFFF800, 0x00000700, "VA + size wraps to 0x1000; the sum wraps too"},
                           {0xFFFFEFFF, 0xFFFFEFFF, "one below VirtualAddress"},
                       });
}

// Section tables drawn from values near the edges of the signed and unsigned ranges, with
// overlaps and wrapping sums, against the lookup written as the plain first-match walk.
TEST(PeImage, RvaToOffsetAgreesWithTheWalkOverEverySection) {
    const std::uint32_t edges[] = {0,          1,          0x1000,     0x2000,     0x7FFFF000,
                                   0x7FFFFFFF, 0x80000000, 0x80001000, 0xFFFFF000, 0xFFFFFFFF};
    // The fixed seed makes every run draw the same tables, so a reported round can be reproduced.
    std::mt19937 rng(13);
    const auto pick = [&] {
        const std::uint32_t base = edges[rng() % std::size(edges)];
        // About one draw in three moves the edge by -0x1000 to +0x1FFF, wrapping modulo 2^32; the
        // others are the edge itself.
        return static_cast<std::uint32_t>(rng() % 3 == 0 ? base + rng() % 0x3000 - 0x1000 : base);
    };
    for (int round = 0; round < 200; ++round) {
        const int count = 1 + static_cast<int>(rng() % 12);
        // 0x40 bytes of DOS header, 248 of signature and PE32 headers, then 40 for each section,
        // so the file ends with the last section header. Other fields, SizeOfOptionalHeader
        // included, stay zero; the test relies on the table being found 248 bytes after the
        // signature.
        Bytes b(0x40 + 248 + 40 * count);
        test::put_text(b, 0, "MZ", false);
        test::put32(b, 0x3C, 0x40);
        test::put_text(b, 0x40, "PE", false);
        test::put16(b, 0x46, static_cast<std::uint16_t>(count));
        struct Section {
            std::uint32_t va, raw_size, raw_pointer;
        };
        std::vector<Section> sections;
        for (int i = 0; i < count; ++i) {
            // Braced initializers run left to right, which keeps the draws in a fixed order.
            const Section s{pick(), pick(), static_cast<std::uint32_t>(rng())};
            const std::size_t h = 0x40 + 248 + 40 * static_cast<std::size_t>(i);
            // VirtualAddress, SizeOfRawData and PointerToRawData lie at 12, 16 and 20 in a section
            // header.
            test::put32(b, h + 12, s.va);
            test::put32(b, h + 16, s.raw_size);
            test::put32(b, h + 20, s.raw_pointer);
            sections.push_back(s);
        }
        PeImage image;
        image.Attach(b);
        // The reference answer, computed from the drawn values and not through PeImage. Table
        // order decides between overlapping sections, and the sums wrap as unsigned.
        const auto walk = [&](std::uint32_t rva) {
            for (const Section& s : sections)
                if (s.va <= rva &&
                    static_cast<std::int32_t>(rva) < static_cast<std::int32_t>(s.va + s.raw_size))
                    return s.raw_pointer + (rva - s.va);
            return rva;
        };
        std::vector<std::uint32_t> probes = {0, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF};
        for (const Section& s : sections)
            for (const std::uint32_t at : {s.va, s.va + s.raw_size})
                for (const std::uint32_t d : {0xFFFFFFFFu, 0u, 1u}) probes.push_back(at + d);
        for (int k = 0; k < 50; ++k) probes.push_back(pick());
        for (const std::uint32_t rva : probes)
            ASSERT_EQ(image.RvaToOffset(rva), walk(rva))
                << "round " << round << std::hex << " rva 0x" << rva;
    }
}

TEST(PeImage, RvaToOffsetWithFileAlignment0x200) {
    PeBuilder pe;
    pe.sections.push_back({".text", Bytes(0x400, 0x90)});
    pe.sections.push_back(
        {".rdata", Bytes(0x20)});  // VirtualAddress 0x2000, PointerToRawData 0x600
    const Bytes b = pe.Build();
    PeImage image;
    image.Attach(b);
    EXPECT_EQ(image.RvaToOffset(0x2010), 0x610u);
    EXPECT_EQ(image.RvaToOffset(0x0800), 0x800u);

    PeBuilder none;
    none.number_of_sections = 0;
    const Bytes n = none.Build();
    // The same PeImage now views a file without sections; 0x2010 gave 0x610 above, so this also
    // shows that nothing of the earlier table is kept.
    image.Attach(n);
    EXPECT_EQ(image.RvaToOffset(0x2010),
              0x2010u);  // without sections every RVA is its own position
}

TEST(PeImage, ImportModules) {
    PeBuilder pe;
    pe.sections.push_back({".text", Bytes{0xC3}});
    // The list holds an exact duplicate, names differing only in case, and one equal to a tree
    // item's text, which FindImportModule treats like any other name.
    for (const char* name : {"b.dll", "A.DLL", "a.dll", "b.dll", "DosHeader"})
        pe.imports.push_back({name, {{true, 1}}});
    const Bytes b = pe.Build();
    PeImage image;
    image.Attach(b);
    ASSERT_TRUE(image.HasImports());
    EXPECT_FALSE(image.HasExports());
    ASSERT_EQ(image.ImportModuleCount(), 5);
    EXPECT_EQ(image.ImportModuleName(1), "A.DLL");
    // Index 5 is one past the last module and yields no name.
    EXPECT_EQ(image.ImportModuleName(5), std::nullopt);
    EXPECT_EQ(image.FindImportModule("b.dll"), 0);  // the first of two
    EXPECT_EQ(image.FindImportModule("a.dll"), 2);  // case-sensitive
    EXPECT_EQ(image.FindImportModule("A.dll"), std::nullopt);
    EXPECT_EQ(image.FindImportModule("b.dl"), std::nullopt);
    EXPECT_EQ(image.FindImportModule("DosHeader"), 4);
}

}  // namespace
}  // namespace korvane
