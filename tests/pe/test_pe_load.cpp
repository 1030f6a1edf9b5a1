// What Load shows besides the tree: the entry fields ("首字节" at the entry point as the loader
// maps it) and the listing from the entry's file position, numbered from ImageBase + entry.
#include <gtest/gtest.h>

#include "disasm/listing.h"
#include "pe/pe_image.h"
#include "pe/pe_listing.h"
#include "pe/pe_load.h"
#include "pe/pe_texts.h"
#include "tests/pe/pe_builder.h"

namespace korvane {
namespace {

using test::Bytes;
using test::PeBuilder;

// .text at file position 0x400 and RVA 0x1000, entry 0x1000; a second section whose raw data
// covers file position 0x1000, holding other code there.
Bytes EntryRvaIsNotItsFilePosition() {
    PeBuilder pe;
    pe.sections.push_back({".text", Bytes{0x55, 0x8B, 0xEC, 0xC3}, 0x60000020, 0, std::nullopt,
                           std::nullopt, 0x0400});
    pe.sections.push_back({".data", Bytes(0x1000, 0xCC), 0, 0, std::nullopt, std::nullopt, 0x0600});
    pe.size_of_code = 4;
    Bytes b = pe.Build();
    const std::uint8_t decoy[] = {0x90, 0x90, 0x90, 0x90};
    std::copy(std::begin(decoy), std::end(decoy), b.begin() + 0x1000);
    return b;
}

TEST(PeLoad, FirstBytesAndListingAtTheEntrysFilePosition) {
    const Bytes b = EntryRvaIsNotItsFilePosition();
    PeImage image;
    image.Attach(b);
    ASSERT_EQ(image.RvaToOffset(0x1000), 0x400u);
    const PeEntryFields f = describe_entry(image);
    EXPECT_EQ(f.entry_point, "0x1000");
    EXPECT_EQ(f.code_size, "0x4");
    EXPECT_EQ(f.first_bytes, "55 8B EC C3 ");  // at 0x400, not the decoy at file position 0x1000

    list_pe_code(image);
    EXPECT_EQ(g_listing_text,
              "00401000:                55   \tPUSH EBP\r\n"
              "00401001:              8BEC   \tMOV EBP, ESP\r\n"
              "00401003:                C3   \tRETPop IP\r\n");
    EXPECT_EQ(g_pe_listing.LineCount(), 3u);
    EXPECT_EQ(g_pe_listing.LineText(1, LineEnding::Lf),
              "00401001:              8BEC   \tMOV EBP, ESP\n");
    // Load twice: the same fields, the same listing.
    const std::string once = get_listing_text();
    list_pe_code(image);
    EXPECT_EQ(get_listing_text(), once);
    EXPECT_EQ(describe_entry(image).first_bytes, f.first_bytes);
}

TEST(PeLoad, ListingNumberedFromImageBasePlusEntry) {
    PeBuilder pe;
    pe.sections.push_back({".text", Bytes{0x90, 0xEB, 0xFD, 0xC3}});
    pe.sections.push_back({".code", Bytes{0x90, 0xC3}});  // VA 0x2000
    pe.entry_point = 0x2001;
    pe.image_base = 0x10000000;
    pe.size_of_code = 1;
    Bytes b = pe.Build();
    PeImage image;
    image.Attach(b);
    list_pe_code(image);
    EXPECT_EQ(g_listing_text, "10002001:                C3   \tRETPop IP\r\n");

    // PE32+: a 64-bit ImageBase, all its digits in front of the low eight, and 64-bit code
    // (the table's text: no remark), whose jump targets carry the whole address.
    pe.pe32_plus = true;
    pe.machine = 0x8664;
    pe.image_base = 0x140000000;
    pe.sections.back().data = Bytes{0x90, 0xC3, 0xEB, 0xFC};  // ret; jmp back to the ret
    pe.size_of_code = 3;
    b = pe.Build();
    image.Attach(b);
    list_pe_code(image);
    EXPECT_EQ(g_listing_text,
              "140002001:                C3   \tRET\r\n"
              "140002002:             EB FC   \tJMP 0000000140002000\r\n");
    EXPECT_EQ(pe_code_range(image).address, 0x140002001u);
    EXPECT_EQ(pe_code_mode(image), PeCodeMode::x86_64);
    pe.machine = 0x014C;
    b = pe.Build();
    image.Attach(b);
    EXPECT_EQ(pe_code_mode(image), PeCodeMode::x86_32);
}

TEST(PeLoad, EntryAndCodeCutAtTheEndOfTheFile) {
    struct Case {
        std::uint32_t entry;  // RVA in .text (VA 0x1000, 0x200 file bytes at 0x200)
        std::uint32_t code_size;
        const char* first_bytes;
        std::uint32_t count;
    };
    const Case cases[] = {
        {0x11FC, 4, "C3 C3 C3 C3 ", 4},
        {0x11FE, 0x10000, "C3 C3 00 00 ", 2},  // listing cut at the end of the file; the
                                               // bytes after .text's raw data are zeros
        {0x2000, 4, "", 0},                    // entry past the image: no bytes, no listing
        {0x11FF, 0, "C3 00 00 00 ", 0},        // no code: an empty listing
    };
    for (const Case& c : cases) {
        PeBuilder pe;
        pe.sections.push_back({".text", Bytes(0x200, 0xC3), 0x60000020, 0, 0x200});
        pe.size_of_code = c.code_size;
        pe.entry_point = c.entry;
        Bytes b = pe.Build();
        ASSERT_EQ(b.size(), 0x400u);
        PeImage image;
        image.Attach(b);
        // .text's extent is a page: its raw size 0x200 ends with the file, the rest is zeros
        // that lie past the file.
        EXPECT_EQ(describe_entry(image).first_bytes, c.first_bytes) << std::hex << c.entry;
        const PeCodeRange range = pe_code_range(image);
        EXPECT_EQ(range.count, c.count) << std::hex << c.entry;
        if (c.count) {
            EXPECT_EQ(range.start, 0x200u + (c.entry - 0x1000));
        }
        g_listing_text = "old";
        list_pe_code(image);
        EXPECT_EQ(std::count(g_listing_text.begin(), g_listing_text.end(), '\n'), c.count);
    }
}

TEST(PeLoad, EntryInZeroFillShowsZerosAndListsNothing) {
    PeBuilder pe;
    pe.sections.push_back({".bss", Bytes{0xC3}, 0xC0000080, 0, 0x3000});
    pe.entry_point = 0x1800;  // past the raw data, inside VirtualSize
    Bytes b = pe.Build();
    PeImage image;
    image.Attach(b);
    EXPECT_EQ(describe_entry(image).first_bytes, "00 00 00 00 ");
    EXPECT_EQ(image.RvaToOffset(0x1800), std::nullopt);
    list_pe_code(image);
    EXPECT_EQ(g_listing_text, "");
    EXPECT_TRUE(g_pe_listing.empty());
}

TEST(PeLoad, EntryFarOutsideAndFieldsAbsent) {
    PeBuilder pe;
    pe.sections.push_back({".text", Bytes(0x10, 0xC3)});
    pe.entry_point = 0xFFFFFFFE;
    pe.size_of_code = 0xFFFFFFFF;
    Bytes b = pe.Build();
    PeImage image;
    image.Attach(b);
    EXPECT_EQ(describe_entry(image).first_bytes, "");
    list_pe_code(image);
    EXPECT_EQ(g_listing_text, "");

    // A file that ends inside the optional header: no entry point, no code size.
    b.resize(test::get32(b, 0x3C) + 0x1C);
    image.Attach(b);
    const PeEntryFields f = describe_entry(image);
    EXPECT_EQ(f.entry_point, pe_texts::kOutsideFile);
    EXPECT_EQ(f.code_size, pe_texts::kOutsideFile);
    EXPECT_EQ(f.first_bytes, "");
    g_listing_text = "old";
    list_pe_code(image);
    EXPECT_EQ(g_listing_text, "");
}

TEST(PeLoad, SecondImageReplacesTheListing) {
    const Bytes first = EntryRvaIsNotItsFilePosition();
    PeBuilder pe;
    pe.sections.push_back({".text", Bytes{0x90, 0xC3}});
    pe.size_of_code = 1;
    const Bytes second = pe.Build();
    PeImage image;
    image.Attach(first);
    list_pe_code(image);
    image.Attach(second);
    list_pe_code(image);
    EXPECT_EQ(g_listing_text, "00401000:                90   \tNOP\r\n");
}

// The records give the same lines as one pass over the code, from any line on, across the
// checkpoints, and outlive the image they came from.
TEST(PeLoad, ListingRecordsDecodeAnyLineAgain) {
    Bytes code;
    for (int i = 0; i < 1000; ++i) {
        const Bytes piece = {0x55, 0x8B, 0xEC, 0x83, 0xEC, 0x10,
                             0x90, 0xE8, 0x00, 0x10, 0x00, 0x00};
        code.insert(code.end(), piece.begin(), piece.begin() + 1 + i % piece.size());
    }
    PeBuilder pe;
    pe.sections.push_back({".text", code});
    pe.size_of_code = static_cast<std::uint32_t>(code.size());
    {
        const Bytes b = pe.Build();
        PeImage image;
        image.Attach(b);
        list_pe_code_records(image);
    }
    std::string whole;
    list_to_text(whole, code.data(), static_cast<std::uint32_t>(code.size()), 0,
                 static_cast<std::uint32_t>(code.size()), ListingStyle::Pe, LineEnding::Lf);
    std::string again;
    g_pe_listing.AppendText(again, LineEnding::Lf);
    EXPECT_EQ(again, whole);
    const auto lines = static_cast<std::uint64_t>(std::count(whole.begin(), whole.end(), '\n'));
    ASSERT_EQ(g_pe_listing.LineCount(), lines);
    for (const std::uint64_t n : {std::uint64_t{0}, std::uint64_t{63}, std::uint64_t{64},
                                  std::uint64_t{65}, lines / 2, lines - 1}) {
        std::size_t at = 0;
        for (std::uint64_t k = 0; k < n; ++k) at = whole.find('\n', at) + 1;
        EXPECT_EQ(g_pe_listing.LineText(n, LineEnding::Lf),
                  whole.substr(at, whole.find('\n', at) + 1 - at))
            << n;
    }
    EXPECT_EQ(g_pe_listing.LineText(lines, LineEnding::Lf), "");
}

}  // namespace
}  // namespace korvane
