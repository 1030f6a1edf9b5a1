// What Load shows besides the tree: the entry fields ("首字节" at the entry point's RVA used as a
// file position) and the listing from there into g_listing_text.
#include <gtest/gtest.h>

#include "disasm/listing.h"
#include "pe/pe_image.h"
#include "pe/pe_load.h"
#include "pe/pe_texts.h"
#include "tests/pe/pe_builder.h"

namespace korvane {
namespace {

using test::Bytes;
using test::PeBuilder;

// .text at file position 0x400 and RVA 0x1000, entry 0x1000; a second section whose raw data
// covers file position 0x1000, holding other code there.
Bytes EntryIsAFilePosition() {
    PeBuilder pe;
    pe.sections.push_back({".text", Bytes{0x90, 0x90, 0x90, 0x90}, 0x60000020, 0, std::nullopt,
                           std::nullopt, 0x0400});
    pe.sections.push_back({".data", Bytes(0x1000, 0xCC), 0, 0, std::nullopt, std::nullopt, 0x0600});
    pe.size_of_code = 4;
    Bytes b = pe.Build();
    const std::uint8_t code[] = {0x55, 0x8B, 0xEC, 0xC3};
    std::copy(std::begin(code), std::end(code), b.begin() + 0x1000);
    return b;
}

TEST(PeLoad, FirstBytesAndListingAtTheRawEntryRva) {
    const Bytes b = EntryIsAFilePosition();
    PeImage image;
    image.Attach(b);
    ASSERT_EQ(image.RvaToOffset(0x1000), 0x400u);  // where the loader would look
    const PeEntryFields f = describe_entry(image);
    EXPECT_EQ(f.entry_point, "0x1000");
    EXPECT_EQ(f.code_size, "0x4");
    EXPECT_EQ(f.first_bytes, "55 8B EC C3 ");  // the bytes at file position 0x1000, not 0x400

    list_pe_code(image);
    EXPECT_EQ(g_listing_text,
              "00401000:                55   \tPUSH EBP\r\n"
              "00401001:              8BEC   \tMOV EBP, ESP\r\n"
              "00401003:                C3   \tRETPop IP\r\n");
    // Load twice: the same fields, the same listing.
    const std::string once = get_listing_text();
    list_pe_code(image);
    EXPECT_EQ(get_listing_text(), once);
    EXPECT_EQ(describe_entry(image).first_bytes, f.first_bytes);
}

TEST(PeLoad, EntryAndCodeCutAtTheEndOfTheFile) {
    struct Case {
        std::uint32_t entry_from_end;  // entry = size - this
        std::uint32_t code_size;
        const char* first_bytes;
        std::uint32_t start, count;
    };
    const Case cases[] = {
        {4, 4, "C3 C3 C3 C3 ", 0, 4},
        {2, 0x10000, "C3 C3 ", 0, 2},  // listing cut at the end
        {0, 4, "", 0, 0},              // entry at the end
        {1, 0, "C3 ", 0, 0},           // no code: an empty listing
    };
    for (const Case& c : cases) {
        PeBuilder pe;
        pe.sections.push_back({".text", Bytes(0x200, 0xC3)});
        pe.size_of_code = c.code_size;
        const Bytes probe = pe.Build();
        pe.entry_point = static_cast<std::uint32_t>(probe.size()) - c.entry_from_end;
        const Bytes b = pe.Build();
        PeImage image;
        image.Attach(b);
        EXPECT_EQ(describe_entry(image).first_bytes, c.first_bytes) << c.entry_from_end;
        const PeCodeRange range = pe_code_range(image);
        EXPECT_EQ(range.count, c.count) << c.entry_from_end;
        if (c.count) {
            EXPECT_EQ(range.start, b.size() - c.entry_from_end);
        }
        g_listing_text = "old";
        list_pe_code(image);
        EXPECT_EQ(std::count(g_listing_text.begin(), g_listing_text.end(), '\n'), c.count)
            << c.entry_from_end;
    }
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
    const Bytes first = EntryIsAFilePosition();
    PeBuilder pe;
    pe.sections.push_back({".text", Bytes{0x90, 0xC3}});  // at file position 0x200
    pe.entry_point = 0x200;
    pe.size_of_code = 1;
    const Bytes second = pe.Build();
    PeImage image;
    image.Attach(first);
    list_pe_code(image);
    image.Attach(second);
    list_pe_code(image);
    EXPECT_EQ(g_listing_text, "00401000:                90   \tNOP\r\n");
}

}  // namespace
}  // namespace korvane
