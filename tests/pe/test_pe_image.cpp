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

// Checks how PeImage takes in a file, recognizes a PE signature, turns an RVA into a file position
// and lists import modules. Images come from PeBuilder or are written byte by byte, then reach the
// class through Open for real files or Attach for buffers. The mapping tests use hand-worked
// tables first and then random section tables compared with a simple reference walk.
TEST(PeImage, OpenMapsTheFileAndAFailedOpenKeepsTheView) {
    TempFolder dir;
    const Bytes first = test::typical_exe().Build();
    ASSERT_TRUE(test::write_file(dir.file("a.exe"), first));
    TempFolder::write(dir.file("empty.exe"), "");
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
    // The built image has its signature at 0x80, so 0x83 is the signature's last byte and 0x84 the
    // first byte that must not matter.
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
             // The offset must be stored before the signature is appended, because appending
             // changes b.size(). Written little-endian, 0x4550 gives the bytes 'P', 'E', 0, 0.
             test::put32(b, 0x3C, static_cast<std::uint32_t>(b.size()));
             test::put32(b, b.size(), 0x4550);
         },
         true},
        {"nothing else examined", [](Bytes& b) { std::fill(b.begin() + 0x84, b.end(), 0xEE); },
         true},
        {"too short for e_lfanew", [](Bytes& b) { b.resize(0x3E); }, false},
    };
    for (const Case& c : cases) {
        Bytes b = good;
        c.patch(b);
        PeImage image;
        image.Attach(b);
        EXPECT_EQ(image.IsPe(), c.is_pe) << c.name;
    }
}

// One RVA to look up, the file position expected for it, and the reason, which is printed on a
// mismatch.
struct RvaCase {
    std::uint32_t rva;
    std::optional<std::uint64_t> offset;  // none: zero fill, or no part of the image
    const char* why;
};

// Uses b as the file when given and otherwise builds it from pe, so an empty buffer cannot be
// tested here. The section count is checked first, since wrong headers would make every offset
// below it meaningless.
void ExpectOffsets(const PeBuilder& pe, std::initializer_list<RvaCase> cases, Bytes b = {}) {
    if (b.empty()) b = pe.Build();
    PeImage image;
    image.Attach(b);
    ASSERT_EQ(image.SectionsInFile(), static_cast<int>(pe.sections.size()));
    for (const RvaCase& c : cases)
        EXPECT_EQ(image.RvaToOffset(c.rva), c.offset) << c.why << std::hex << " rva 0x" << c.rva;
}

// The loader's map: headers, sections by their rounded raw pointer and size, zero fill up to the
// virtual extent, the file's end.
TEST(PeImage, RvaToOffsetAsTheLoaderMapsTheImage) {
    PeBuilder pe;
    pe.sections.push_back({".text", Bytes(0x200, 0x90)});  // VA 0x1000, raw 0x400
    pe.sections.push_back(
        {".data", Bytes(0x10), 0xC0000040, 0, 0x3000});  // raw 0x600 + 0x200, virtual 0x3000
    // The raw pointer 0x1FF rounds down to 0 and the raw size 0x10 up to 0x200, so RVA 0x5100
    // gives file position 0x100. That RVA lies past the virtual size of 0x100 and is reached only
    // because the extent is rounded up to a whole page.
    pe.sections.push_back({".odd", Bytes(0x10), 0, 0, 0x100, 0x5000, 0x1FF, 0x10});
    // If this section won, RVA 0x1010 would give 0x1010 instead of 0x410. RVA 0x1200 has raw data
    // here too, yet stays zero fill because .text claims the page first.
    pe.sections.push_back(
        {".again", Bytes(), 0, 0, 0x2000, 0x1000, 0x200, 0x1000});  // overlaps .text
    Bytes b = pe.Build();
    // Extends the file over .again's raw range, 0x1000 to 0x1FFF, so a miss cannot be put down to
    // the file's end.
    b.resize(0x2000);
    ExpectOffsets(
        pe,
        {
            {0x0000, 0x0000, "headers map to themselves"},
            {0x03FF, 0x03FF, "last byte of SizeOfHeaders"},
            {0x0400, std::nullopt, "the headers' page past SizeOfHeaders: zeros"},
            {0x1000, 0x0400, "start of .text"},
            {0x1010, 0x0410, "inside .text: the first match wins over .again"},
            {0x11FF, 0x05FF, "last raw byte of .text"},
            {0x1200, std::nullopt, "past .text's raw data, in its virtual page: zeros"},
            {0x2010, 0x0610, "inside .data's raw data"},
            {0x2200, std::nullopt, "virtual tail: beyond SizeOfRawData, below VirtualSize"},
            {0x4FFF, std::nullopt, "past every extent, below the next section"},
            {0x5000, 0x0000, "PointerToRawData 0x1FF is rounded down to 0"},
            {0x5100, 0x0100, "SizeOfRawData 0x10 rounded up to FileAlignment"},
            {0x5200, std::nullopt, "past the rounded raw size"},
            {0x7FFFF800, std::nullopt, "no part of the image"},
            {0xFFFFFFFF, std::nullopt, "no part of the image"},
        },
        b);
}

TEST(PeImage, RvaToOffsetEndsWithTheFileAndTheRawSize) {
    PeBuilder pe;
    // A huge SizeOfRawData: the section maps only its virtual extent, and only the file's bytes.
    pe.sections.push_back({".text", Bytes(0x300, 0xC3), 0x60000020, 0, 0x2000, std::nullopt,
                           std::nullopt, 0xFFFFFE00});
    const Bytes b = pe.Build();
    // Headers take 0x200 bytes and the 0x300 bytes of code round up to 0x400. RVA 0x13FF therefore
    // reaches 0x5FF, the last byte, and 0x1400 would need 0x600.
    ASSERT_EQ(b.size(), 0x600u);
    ExpectOffsets(pe, {
                          {0x1000, 0x200, "start"},
                          {0x13FF, 0x5FF, "the file's last byte"},
                          {0x1400, std::nullopt, "mapped from past the file's end"},
                          {0x3000, std::nullopt, "past the virtual extent"},
                      });
    // Below the page size the file is mapped as it stands.
    PeBuilder flat;
    flat.section_alignment = flat.file_alignment = 0x200;
    flat.sections.push_back({".text", Bytes(0x10, 0xC3)});
    const Bytes f = flat.Build();
    ExpectOffsets(flat, {{0x210, 0x210, "flat"},
                         {0x3FF, 0x3FF, "flat, last byte"},
                         {0x400, std::nullopt, "past the file"}});
    // No optional header: nothing is mapped.
    PeImage image;
    // The optional header would start at 0x80 + 24 = 0x98, so the cut at 0x90 removes it, and even
    // RVA 0 has no position.
    Bytes cut(f.begin(), f.begin() + 0x90);
    image.Attach(cut);
    EXPECT_EQ(image.RvaToOffset(0), std::nullopt);
}

// Section tables drawn from values near the edges of the ranges, with overlaps and wrapping
// sums, against the loader's map written as the plain first-match walk.
TEST(PeImage, RvaToOffsetAgreesWithTheWalkOverEverySection) {
    const std::uint32_t edges[] = {0,          1,          0x1000,     0x2000,     0x7FFFF000,
                                   0x7FFFFFFF, 0x80000000, 0x80001000, 0xFFFFF000, 0xFFFFFFFF};
    // The fixed seed repeats the same tables on each run, so a failing round can be reproduced.
    std::mt19937 rng(13);
    const auto pick = [&] {
        const std::uint32_t base = edges[rng() % std::size(edges)];
        // About one value in three moves by -0x1000 to +0x1FFF. The cast wraps it to 32 bits: base
        // 0 moved by -0x1000 becomes 0xFFFFF000.
        return static_cast<std::uint32_t>(rng() % 3 == 0 ? base + rng() % 0x3000 - 0x1000 : base);
    };
    constexpr std::uint32_t kAlign = 0x1000, kFileAlign = 0x200, kHeaders = 0x400;
    for (int round = 0; round < 200; ++round) {
        const int count = 1 + static_cast<int>(rng() % 12);
        Bytes b(0x4000);
        test::put_text(b, 0, "MZ", false);
        test::put32(b, 0x3C, 0x40);
        test::put_text(b, 0x40, "PE", false);
        test::put16(b, 0x46, static_cast<std::uint16_t>(count));
        // This size fixes where the section table starts: 0x40 + 24 + 224, the 0x40 + 248 used
        // below. Changing one without the other would put the sections where the image does not
        // look.
        test::put16(b, 0x54, 224);
        test::put16(b, 0x58, 0x10B);
        test::put32(b, 0x58 + 32, kAlign);
        test::put32(b, 0x58 + 36, kFileAlign);
        test::put32(b, 0x58 + 60, kHeaders);
        struct Section {
            std::uint32_t virtual_size, va, raw_size, raw_pointer;
        };
        std::vector<Section> sections;
        for (int i = 0; i < count; ++i) {
            // Half of the virtual sizes are zero to exercise the fallback to the raw size. Half of
            // the raw pointers stay below 0x5000, so they fall on both sides of the file's end at
            // 0x4000.
            const Section s{rng() % 2 ? pick() : 0, pick(), pick(),
                            rng() % 2 ? static_cast<std::uint32_t>(rng() % 0x5000) : pick()};
            const std::size_t h = 0x40 + 248 + 40 * static_cast<std::size_t>(i);
            test::put32(b, h + 8, s.virtual_size);
            test::put32(b, h + 12, s.va);
            test::put32(b, h + 16, s.raw_size);
            test::put32(b, h + 20, s.raw_pointer);
            sections.push_back(s);
        }
        PeImage image;
        image.Attach(b);
        // Works in 64 bits because rounding 0xFFFFFFFF up to 0x1000 gives 0x100000000, which would
        // wrap to 0 in 32 bits.
        const auto up = [](std::uint64_t v, std::uint64_t a) { return (v + a - 1) / a * a; };
        const auto walk = [&](std::uint32_t rva) -> std::optional<std::uint64_t> {
            for (const Section& s : sections) {
                const std::uint64_t extent =
                    up(s.virtual_size ? s.virtual_size : s.raw_size, kAlign);
                // The comparison with s.va comes first so that the unsigned subtraction cannot go
                // below zero.
                if (rva < s.va || rva - std::uint64_t{s.va} >= extent) continue;
                const std::uint64_t backed = s.raw_pointer == 0 && s.raw_size == 0
                                                 ? 0
                                                 : std::min(up(s.raw_size, kFileAlign), extent);
                // The first section whose extent holds the RVA decides, even when it has only
                // zeros there; continuing would let a later overlapping section answer.
                if (rva - s.va >= backed) return std::nullopt;
                // The sum is 64-bit so that it cannot wrap back into the file: 0xFFFFFE00 + 0x1000
                // must be past the end, not 0xE00.
                const std::uint64_t offset = std::uint64_t{s.raw_pointer & ~0x1FFu} + (rva - s.va);
                if (offset >= b.size()) return std::nullopt;
                return offset;
            }
            // Headers come after the sections, so a section placed at address 0 hides them.
            if (rva < kHeaders) return rva;
            return std::nullopt;
        };
        std::vector<std::uint32_t> probes = {0, 0x3FF, 0x400, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF};
        // Probes each section's start, raw end and virtual end, with the address on either side;
        // adding 0xFFFFFFFF steps back by one.
        for (const Section& s : sections)
            for (const std::uint32_t at : {s.va, s.va + s.raw_size, s.va + s.virtual_size})
                for (const std::uint32_t d : {0xFFFFFFFFu, 0u, 1u}) probes.push_back(at + d);
        for (int k = 0; k < 50; ++k) probes.push_back(pick());
        for (const std::uint32_t rva : probes)
            ASSERT_EQ(image.RvaToOffset(rva), walk(rva))
                << "round " << round << std::hex << " rva 0x" << rva << [&] {
                       // Lists the sections in decimal, as virtual size, address, raw size and raw
                       // pointer, although the RVA before them is in hex.
                       std::string t;
                       for (const Section& s : sections)
                           t += " [" + std::to_string(s.virtual_size) + " " + std::to_string(s.va) +
                                " " + std::to_string(s.raw_size) + " " +
                                std::to_string(s.raw_pointer) + "]";
                       return t;
                   }();
    }
}

TEST(PeImage, ImportModules) {
    PeBuilder pe;
    pe.sections.push_back({".text", Bytes{0xC3}});
    // The list holds a repeated name, names differing only in case, and one that is also the name
    // of a fixed view.
    for (const char* name : {"b.dll", "A.DLL", "a.dll", "b.dll", "DosHeader"})
        pe.imports.push_back({name, {{true, 1}}});
    const Bytes b = pe.Build();
    PeImage image;
    image.Attach(b);
    ASSERT_TRUE(image.HasImports());
    EXPECT_FALSE(image.HasExports());
    ASSERT_EQ(image.ImportModuleCount(), 5);
    EXPECT_EQ(image.ImportModuleName(1), "A.DLL");
    // Valid indexes are 0 to 4, so 5 is the first one past the end.
    EXPECT_EQ(image.ImportModuleName(5), std::nullopt);
    EXPECT_EQ(image.FindImportModule("b.dll"), 0);  // the first of two
    EXPECT_EQ(image.FindImportModule("a.dll"), 2);  // case-sensitive
    EXPECT_EQ(image.FindImportModule("A.dll"), std::nullopt);
    EXPECT_EQ(image.FindImportModule("b.dl"), std::nullopt);
    EXPECT_EQ(image.FindImportModule("DosHeader"), 4);
}

}  // namespace
}  // namespace korvane
