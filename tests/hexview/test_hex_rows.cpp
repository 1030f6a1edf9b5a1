// The text of every drawn row: offsets, hex cells with their padding, and the
// character column.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hexview/hex_layout.h"
#include "hexview/hex_model.h"

namespace {

using namespace korvane;

// Turns bytes into the text the view would draw, with no window needed, and compares it with texts
// written out by hand. rows_of loads the bytes into a HexModel, lays it out, asks how many rows
// fit, then passes the bytes of each row through the three formatters into a RowText. The first
// two tests go that way, while the last two call format_offset and drawn_row_count directly.
struct RowText {
    std::string offset, hex, chars;
};

// The 13 pixels added to the height are one short of another 14 pixel row: the default gives 20 *
// 14 + 13 = 293, which still holds 20 rows. An empty buffer has no rows to draw and gives an empty
// list.
std::vector<RowText> rows_of(const std::vector<uint8_t>& bytes, int client_rows = 20) {
    HexModel m;
    // EXPECT and not ASSERT, since a fatal assertion returns without a value and so cannot stand
    // in a function that returns one.
    EXPECT_TRUE(m.SetData(bytes.data(), static_cast<int32_t>(bytes.size())));
    EXPECT_TRUE(m.Layout(7, 14, client_rows * 14 + 13));
    std::vector<RowText> out;
    const int n = drawn_row_count(m, client_rows * 14 + 13);
    for (int r = 0; r < n; ++r) {
        const HexRow row = drawn_row(m, r);
        // The formatters return how many characters they wrote, and that count alone ends each
        // text.
        char offset[kHexOffsetChars], hex[kHexCellsChars], chars[kHexMaxBytesPerLine];
        const std::vector<uint8_t> bytes = m.Bytes(row.offset, row.offset + row.count);
        const uint8_t* p = bytes.data();
        RowText t;
        t.offset.assign(
            offset, static_cast<size_t>(format_offset(static_cast<uint32_t>(row.offset), offset)));
        t.hex.assign(hex,
                     static_cast<size_t>(format_hex_cells(p, row.count, m.BytesPerLine(), hex)));
        t.chars.assign(chars, static_cast<size_t>(format_char_cells(p, row.count, chars)));
        out.push_back(t);
    }
    return out;
}

std::vector<uint8_t> letters(int n) {
    std::vector<uint8_t> v;
    for (int i = 0; i < n; ++i) v.push_back(static_cast<uint8_t>('A' + i % 26));
    return v;
}

// Each missing cell is as wide as a drawn one, two digits and a space. One byte in a row of 16
// leaves 15 cells, so "41 " is followed by 45 spaces and the row is still 48 wide.
std::string pads(int missing) {
    return std::string(static_cast<size_t>(3 * missing), ' ');
}

TEST(HexRows, TextsForShortAndPartlyFilledBuffers) {
    struct Case {
        int length;
        std::vector<RowText> rows;
    };
    const std::string full_row = "41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F 50 ";
    const Case cases[] = {
        {0, {}},
        {1, {{"00000000", "41 " + pads(15), "A"}}},
        {16, {{"00000000", full_row, "ABCDEFGHIJKLMNOP"}}},
        {17, {{"00000000", full_row, "ABCDEFGHIJKLMNOP"}, {"00000010", "51 " + pads(15), "Q"}}},
        {20,
         {{"00000000", full_row, "ABCDEFGHIJKLMNOP"},
          {"00000010", "51 52 53 54 " + pads(12), "QRST"}}},
    };
    for (const Case& c : cases) {
        const std::vector<RowText> got = rows_of(letters(c.length));
        // Fatal, because the loop below indexes both lists by the same row number.
        ASSERT_EQ(got.size(), c.rows.size()) << c.length;
        for (size_t r = 0; r < got.size(); ++r) {
            EXPECT_EQ(got[r].offset, c.rows[r].offset) << c.length << " row " << r;
            EXPECT_EQ(got[r].hex, c.rows[r].hex) << c.length << " row " << r;
            EXPECT_EQ(got[r].hex.size(), 48u);
            EXPECT_EQ(got[r].chars, c.rows[r].chars) << c.length << " row " << r;
        }
    }
}

TEST(HexRows, CharacterColumnShowsPrintableAsciiOnly) {
    struct Case {
        uint8_t byte;
        char shown;
    };
    const Case cases[] = {{0x00, '.'}, {0x09, '.'}, {0x1F, '.'}, {0x20, ' '},
                          {0x21, '!'}, {0x2E, '.'}, {0x41, 'A'}, {0x7E, '~'},
                          {0x7F, '.'}, {0x80, '.'}, {0xA0, '.'}, {0xFF, '.'}};
    for (const Case& c : cases) EXPECT_EQ(hex_display_char(c.byte), c.shown) << int(c.byte);

    // The same twelve bytes again, now through a whole row. The hex cells are padded for the four
    // missing bytes, but the character column stops after twelve characters.
    std::vector<uint8_t> bytes;
    for (const Case& c : cases) bytes.push_back(c.byte);
    const std::vector<RowText> rows = rows_of(bytes);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].chars, "... !.A~....");
    EXPECT_EQ(rows[0].hex, "00 09 1F 20 21 2E 41 7E 7F 80 A0 FF " + pads(4));
}

TEST(HexRows, OffsetsAreEightUpperCaseDigits) {
    struct Case {
        uint32_t offset;
        const char* text;
    };
    for (const Case c : {Case{0, "00000000"}, Case{0x10, "00000010"}, Case{0x2A8, "000002A8"},
                         Case{0x7FFFFFF0, "7FFFFFF0"}, Case{0xFFFFFFFF, "FFFFFFFF"},
                         Case{0xABCDEF01, "ABCDEF01"}}) {
        // Exactly eight characters, with no room for a terminator, so the length is given when the
        // string is built.
        char out[8];
        ASSERT_EQ(format_offset(c.offset, out), 8);
        EXPECT_EQ(std::string(out, 8), c.text);
    }
}

TEST(HexRows, OnlyWholeRowsUpToTheClientHeight) {
    HexModel m;
    // 1000 bytes make 63 rows of 16, more than any height below can show, so the height alone sets
    // the count.
    const std::vector<uint8_t> bytes = letters(1000);
    ASSERT_TRUE(m.SetData(bytes.data(), 1000));
    ASSERT_TRUE(m.Layout(7, 14, 280));
    struct Case {
        int height, rows;
    };
    // A row partly below the bottom edge is not drawn.
    for (const Case c :
         {Case{280, 20}, Case{293, 20}, Case{294, 21}, Case{13, 0}, Case{0, 0}, Case{-5, 0}})
        EXPECT_EQ(drawn_row_count(m, c.height), c.rows) << c.height;
    // 992 is 62 * 16, the start of the last row. Only 8 bytes remain, so the data now limits the
    // count, and row 0 is counted from the top offset.
    m.SetTop(992);
    EXPECT_EQ(drawn_row_count(m, 280), 1);
    EXPECT_EQ(drawn_row(m, 0).count, 8);
}

}  // namespace
