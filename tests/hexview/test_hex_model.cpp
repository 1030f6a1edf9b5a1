// The hex view's state rules: taking data over, layout, scrolling, the
// selection and the caret's place.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "hexview/hex_layout.h"
#include "hexview/hex_model.h"

namespace {

// The block an adopted buffer reads from: the one handed over, not a copy.
inline const uint8_t* adopted_block(const korvane::HexBuffer& b) {
    const uint8_t* block = nullptr;
    b.Table().ForEach(0, b.Length(), [&](const korvane::Piece& p, int64_t) {
        if (auto* m = dynamic_cast<korvane::MemorySource*>(p.source)) block = m->Bytes();
        return false;
    });
    return block;
}

using namespace korvane;

constexpr int kCell = 7;  // a typical 12-pixel monospace cell
// The line height in pixels; row r starts at r * 14.
constexpr int kLine = 14;

// Byte i holds i modulo 256, so byte 999 reads 231. n must not be negative, as the cast would turn
// it into a huge size.
std::vector<uint8_t> counting_bytes(int n) {
    std::vector<uint8_t> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) v[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
    return v;
}

// The client size goes in first, because PlaceCaret judges visibility against it.
HexCaretPlacement place(HexModel& m, int32_t p, int width, int height) {
    m.SetClientSize(width, height);
    return m.PlaceCaret(p);
}

// A model holding n bytes, laid out for `rows` whole rows of client height.
void load(HexModel& m, int n, int rows) {
    const std::vector<uint8_t> bytes = counting_bytes(n);
    // A failed ASSERT returns from this helper only, and the calling test runs on. It also needs a
    // function that returns void, so load cannot hand back a result.
    ASSERT_TRUE(m.SetData(bytes.data(), n));
    // The extra half row must not count: 20 rows give 287 pixels, and 287 / 14 is still 20.
    ASSERT_TRUE(m.Layout(kCell, kLine, rows * kLine + kLine / 2));
}

TEST(HexModelData, WithoutDataNothingIsLaidOutOrDrawn) {
    HexModel m;
    EXPECT_FALSE(m.HasData());
    EXPECT_FALSE(m.Layout(kCell, kLine, 280));
    EXPECT_EQ(drawn_row_count(m, 280), 0);
}

TEST(HexModelData, SetDataCopiesAndResetsViewState) {
    HexModel m;
    load(m, 100, 20);
    // Moves each piece of view state away from its starting value, so that the checks below can
    // tell a reset from a value that was never touched.
    m.SetTop(32);
    m.SetCaret(40);
    m.SetCaretMode(kCaretChar);
    m.StoreSelection(3, 9);

    uint8_t source[5] = {1, 2, 3, 4, 5};
    ASSERT_TRUE(m.SetData(source, 5));
    source[0] = 99;  // the view owns its own copy
    EXPECT_EQ(m.GetLength(), 5);
    EXPECT_EQ(m.At(0), 1);
    EXPECT_EQ(m.Top(), 0);
    EXPECT_EQ(m.Caret(), 0);
    EXPECT_EQ(m.CaretMode(), kCaretHigh);
    EXPECT_EQ(m.SelAnchor(), -1);
    EXPECT_EQ(m.SelEnd(), -1);
    // Page lines depend on the length, so Layout has to run again before its results fit the new
    // data.
    EXPECT_TRUE(m.LayoutDirty());
}

TEST(HexModelData, AdoptTakesTheBlockWithoutCopying) {
    HexModel m;
    std::unique_ptr<uint8_t[]> block(new uint8_t[3]{7, 8, 9});
    const uint8_t* raw = block.get();
    ASSERT_TRUE(m.AdoptData(std::move(block), 3));
    EXPECT_EQ(adopted_block(m.Buffer()), raw);
    EXPECT_EQ(m.GetLength(), 3);
    EXPECT_EQ(m.CaretMode(), kCaretHigh);

    // A missing block with bytes, or a negative length, is refused and the
    // view keeps what it had.
    EXPECT_FALSE(m.AdoptData(nullptr, 10));
    EXPECT_FALSE(m.AdoptData(std::unique_ptr<uint8_t[]>(new uint8_t[1]), -1));
    EXPECT_EQ(adopted_block(m.Buffer()), raw);
    // No block and no bytes: an empty buffer, which is data.
    ASSERT_TRUE(m.AdoptData(nullptr, 0));
    EXPECT_TRUE(m.HasData());
    EXPECT_EQ(m.GetLength(), 0);
}

// SetData is more lenient than AdoptData: a negative length, or a null source with a length,
// succeeds and replaces the old contents with an empty buffer.
TEST(HexModelData, BadLengthsGiveAnEmptyBuffer) {
    HexModel m;
    const uint8_t byte = 1;
    ASSERT_TRUE(m.SetData(&byte, -5));
    EXPECT_TRUE(m.HasData());
    EXPECT_EQ(m.GetLength(), 0);
    ASSERT_TRUE(m.SetData(nullptr, 100));
    EXPECT_EQ(m.GetLength(), 0);
}

// The result is the full length, 10, whatever n asks for, so a caller can learn the size with a
// null pointer. The copy is limited both ways: 50 copies 10 bytes and -3 copies none.
TEST(HexModelData, GetDataCopiesAtMostTheLengthAndReturnsIt) {
    HexModel m;
    const std::vector<uint8_t> bytes = counting_bytes(10);
    ASSERT_TRUE(m.SetData(bytes.data(), 10));
    struct Case {
        int32_t n;
        int copied;
    };
    for (const Case c : {Case{4, 4}, Case{10, 10}, Case{50, 10}, Case{0, 0}, Case{-3, 0}}) {
        // The filler differs from every source byte, 0 to 9, so a write past the permitted count
        // shows up.
        std::vector<uint8_t> out(64, 0xEE);
        EXPECT_EQ(m.GetData(out.data(), c.n), 10) << c.n;
        for (int i = 0; i < 64; ++i)
            EXPECT_EQ(out[static_cast<size_t>(i)], i < c.copied ? i : 0xEE)
                << "n " << c.n << " byte " << i;
    }
    EXPECT_EQ(m.GetData(nullptr, 10), 10);
}

// All three numbers are in character cells; the test multiplies them by the cell width.
struct ColumnCase {
    bool offset, hex, ascii;
    int hex_x, ascii_x, row_width_cells;
};

TEST(HexModelLayout, ColumnPositionsForEveryCombinationOfShownColumns) {
    // The offset column takes 8 cells and a gap of one, so hex starts at cell 9, or at 0 without
    // offsets. Hex takes 48 cells and the characters 16. A hidden column keeps a position: with
    // hex hidden, both positions coincide. The row width adds up the shown columns without the
    // gap, 8 + 48 + 16 = 72.
    const ColumnCase cases[] = {
        {true, true, true, 9, 9 + 48, 8 + 48 + 16},
        {false, true, true, 0, 48, 48 + 16},
        {true, false, true, 9, 9, 8 + 16},
        {true, true, false, 9, 9 + 48, 8 + 48},
        {false, false, true, 0, 0, 16},
        {false, true, false, 0, 48, 48},
        {true, false, false, 9, 9, 8},
        {false, false, false, 0, 0, 0},
    };
    for (const ColumnCase& c : cases) {
        HexModel m;
        const std::vector<uint8_t> bytes = counting_bytes(40);
        ASSERT_TRUE(m.SetData(bytes.data(), 40));
        m.SetColumns(c.offset, c.hex, c.ascii);
        ASSERT_TRUE(m.Layout(kCell, kLine, 280));
        SCOPED_TRACE(testing::Message() << c.offset << c.hex << c.ascii);
        EXPECT_EQ(m.HexX(), c.hex_x * kCell);
        EXPECT_EQ(m.AsciiX(), c.ascii_x * kCell);
        const HexScrollBarSetting h = horizontal_scroll_bar(m);
        EXPECT_EQ(h.max, c.row_width_cells * kCell);
        EXPECT_EQ(h.position, 0);
        EXPECT_EQ(h.enabled, c.row_width_cells > 0);
    }
}

// Page lines are limited by the data as well as by the client: 20 bytes fill only 2. The partial
// flag is set when the page takes in the data's last row and that row is not full. So 319 bytes
// give 20 lines with a last row of 15, while 1000 bytes have their short row beyond the first
// page.
TEST(HexModelLayout, PageLinesAndShortPartialRow) {
    struct Case {
        int length;
        int page_lines;
        bool short_partial;
    };
    // The client holds 20 whole rows (and half a row that does not count).
    const Case cases[] = {
        {1000, 20, false}, {320, 20, false}, {319, 20, true}, {20, 2, true},
        {32, 2, false},    {1, 1, true},     {0, 0, false},
    };
    for (const Case& c : cases) {
        HexModel m;
        load(m, c.length, 20);
        EXPECT_EQ(m.PageLines(), c.page_lines) << c.length;
        EXPECT_EQ(m.ShortPartial(), c.short_partial) << c.length;
        EXPECT_FALSE(m.LayoutDirty());
    }
}

TEST(HexModelLayout, RecomputedOnlyWhenMarkedDirty) {
    HexModel m;
    load(m, 1000, 20);
    // A resize alone leaves the last layout in force.
    EXPECT_FALSE(m.Layout(kCell, kLine, 5 * kLine));
    EXPECT_EQ(m.PageLines(), 20);
    // Changing the columns marks the layout dirty, so the smaller height takes effect only now.
    m.SetColumns(false, true, true);
    EXPECT_TRUE(m.Layout(kCell, kLine, 5 * kLine));
    EXPECT_EQ(m.PageLines(), 5);
    EXPECT_EQ(m.HexX(), 0);
}

// The top is any byte offset, not always a multiple of 16. The last page starts at length - page,
// 1000 - 320 = 680, and line steps from there keep that alignment. Thumb tracking sets position *
// 16 instead, which brings the rows back to multiples of 16.
TEST(HexModelScroll, RequestTable) {
    struct Case {
        const char* what;
        int length;
        int32_t top_before;
        int request;
        int position;
        int32_t top_after;
    };
    const Case cases[] = {
        {"line down", 1000, 0, kScrollLineDown, 0, 16},
        {"line down at the last page", 1000, 680, kScrollLineDown, 0, 680},
        {"line down keeps an odd alignment", 1000, 664, kScrollLineDown, 0, 680},
        {"line up", 1000, 32, kScrollLineUp, 0, 16},
        {"line up keeps an odd alignment", 1000, 680, kScrollLineUp, 0, 664},
        {"line up stops at 0", 1000, 8, kScrollLineUp, 0, 0},
        {"line up at 0", 1000, 0, kScrollLineUp, 0, 0},
        {"page down", 1000, 0, kScrollPageDown, 0, 320},
        {"page down stops at length - page", 1000, 640, kScrollPageDown, 0, 0x2A8},
        {"page down at the end", 1000, 0x2A8, kScrollPageDown, 0, 0x2A8},
        {"page down on data within one page", 200, 0, kScrollPageDown, 0, 0},
        {"page up", 1000, 680, kScrollPageUp, 0, 360},
        {"page up stops at 0", 1000, 200, kScrollPageUp, 0, 0},
        {"page up at 0", 1000, 0, kScrollPageUp, 0, 0},
        {"thumb tracking restores rows on multiples of 16", 1000, 0x2A8, kScrollThumbTrack, 10,
         160},
        {"thumb released", 1000, 48, kScrollThumbPosition, 10, 48},
        {"top request is ignored", 1000, 48, kScrollTop, 0, 48},
        {"bottom request is ignored", 1000, 48, kScrollBottom, 0, 48},
        {"unknown request", 1000, 48, 42, 0, 48},
    };
    for (const Case& c : cases) {
        HexModel m;
        load(m, c.length, 20);
        m.SetTop(c.top_before);
        const bool changed = m.Scroll(c.request, c.position);
        EXPECT_EQ(m.Top(), c.top_after) << c.what;
        // Scroll reports whether the top moved, not whether it knew the request.
        EXPECT_EQ(changed, c.top_after != c.top_before) << c.what;
    }
}

TEST(HexModelScroll, PageDownRowsFollowTheOddStart) {
    HexModel m;
    load(m, 1000, 20);
    // The top goes 0, 320, 640 and then 680, where the last two requests change nothing.
    for (int i = 0; i < 5; ++i) m.Scroll(kScrollPageDown, 0);
    EXPECT_EQ(m.Top(), 0x2A8);
    ASSERT_EQ(drawn_row_count(m, 20 * kLine), 20);
    EXPECT_EQ(drawn_row(m, 1).offset, 0x2B8);
    EXPECT_EQ(drawn_row(m, 2).offset, 0x2C8);
    // Row 19 starts at 680 + 19 * 16 = 984 and its 16 bytes end at 999.
    const HexRow last = drawn_row(m, 19);
    EXPECT_EQ(last.offset, 0x3D8);
    EXPECT_EQ(last.count, 16);  // the last byte, 999, ends the last drawn row
}

// The caret moves by as much as the top does, so it keeps its place on the screen: 5 + 320 = 325,
// then 325 - 16 = 309.
TEST(HexModelScroll, CaretFollowsUnlessAKeyIsBeingHandled) {
    HexModel m;
    load(m, 1000, 20);
    m.SetCaret(5);
    m.Scroll(kScrollPageDown, 0);
    EXPECT_EQ(m.Caret(), 325);
    m.Scroll(kScrollLineUp, 0);
    EXPECT_EQ(m.Caret(), 309);

    // While this is set, the top goes from 304 to 624 but the caret stays. Without it, a key that
    // moves the caret and also scrolls would shift the caret twice.
    m.SetKeyboardScroll(true);
    m.Scroll(kScrollPageDown, 0);
    EXPECT_EQ(m.Top(), 624);
    EXPECT_EQ(m.Caret(), 309);
    m.SetKeyboardScroll(false);

    // Kept within the data.
    m.SetTop(640);
    m.SetCaret(990);
    // The top can move only 40 bytes, to 680; 990 + 40 = 1030 is past the data and becomes 999.
    m.Scroll(kScrollPageDown, 0);
    EXPECT_EQ(m.Caret(), 999);
    m.SetTop(48);
    m.SetCaret(3);
    // The top falls by 48, and 3 - 48 is below zero, so the caret stops at 0.
    m.Scroll(kScrollThumbTrack, 0);
    EXPECT_EQ(m.Caret(), 0);
}

TEST(HexModelScroll, WithoutDataOrWithEmptyDataNothingMoves) {
    HexModel none;
    EXPECT_FALSE(none.Scroll(kScrollLineDown, 0));
    EXPECT_FALSE(none.Scroll(kScrollThumbTrack, 5));
    EXPECT_EQ(none.Top(), 0);

    HexModel empty;
    load(empty, 0, 20);
    // Tracking to row 3 would put the top at 48, but with a length of 0 it has to stay at 0.
    for (int request : {kScrollLineDown, kScrollPageDown, kScrollLineUp, kScrollThumbTrack}) {
        empty.Scroll(request, 3);
        EXPECT_EQ(empty.Top(), 0) << request;
        EXPECT_EQ(empty.Caret(), 0) << request;
    }
}

TEST(HexModelScroll, ThumbTrackingIsKeptWithinTheData) {
    HexModel m;
    load(m, 1000, 20);
    m.Scroll(kScrollThumbTrack, -4);
    EXPECT_EQ(m.Top(), 0);
    m.Scroll(kScrollThumbTrack, 0x7FFFFFFF);  // would overflow 32 bits times 16
    // The top is held at the length, not at the last page, so this request leaves no row to draw.
    EXPECT_EQ(m.Top(), 1000);
    EXPECT_EQ(drawn_row_count(m, 20 * kLine), 0);
}

// The range counts row indexes: 1000 bytes make 63 rows, so max is 62. The furthest thumb position
// is max - page + 1, here 62 - 20 + 1 = 43, and the bar is enabled only when that is above 0.
// Empty data gives max -1.
TEST(HexModelScrollBar, VerticalRangePageAndPosition) {
    struct Case {
        int length;
        int max;
        int page;
        int thumb_max;
        bool enabled;
    };
    const Case cases[] = {
        // The partly filled last row is part of the range, so the thumb's
        // bottom shows the last byte.
        {1000, 62, 20, 43, true}, {1024, 63, 20, 44, true}, {336, 20, 20, 1, true},
        {320, 19, 20, 0, false},  {20, 1, 2, 0, false},     {0, -1, 0, 0, false},
    };
    for (const Case& c : cases) {
        HexModel m;
        load(m, c.length, 20);
        const HexScrollBarSetting v = vertical_scroll_bar(m);
        EXPECT_EQ(v.max, c.max) << c.length;
        EXPECT_EQ(v.page, c.page) << c.length;
        EXPECT_EQ(v.thumb_max, c.thumb_max) << c.length;
        EXPECT_EQ(v.enabled, c.enabled) << c.length;
        EXPECT_EQ(v.position, 0);
    }
    HexModel m;
    load(m, 1000, 20);
    m.Scroll(kScrollPageDown, 0);
    m.Scroll(kScrollPageDown, 0);
    m.Scroll(kScrollPageDown, 0);
    // The top is 680, which is no multiple of 16, so the position rounds down to 42.
    EXPECT_EQ(vertical_scroll_bar(m).position, 0x2A8 / 16);
    // The thumb at its bottom shows the last row in full view.
    m.Scroll(kScrollThumbTrack, vertical_scroll_bar(m).thumb_max);
    const int rows = drawn_row_count(m, 20 * kLine);
    EXPECT_EQ(drawn_row(m, rows - 1).offset + drawn_row(m, rows - 1).count, 1000);
}

TEST(HexModelSelection, RangeEitherWayRoundAndHighlightColumn) {
    HexModel m;
    load(m, 100, 20);
    struct Case {
        int32_t anchor, end;
        bool active;
        int32_t lo, hi;
    };
    // lo is the first byte inside and hi the first one after. An end of -1 makes the selection
    // inactive even with an anchor, while equal ends are active but empty. An end past the data,
    // 400, is cut to the length, 100.
    const Case cases[] = {
        {5, 10, true, 5, 10},   {10, 5, true, 5, 10},     {7, 7, true, 7, 7},
        {-1, -1, false, 0, 0},  {7, -1, false, 0, 0},     {0, 100, true, 0, 100},
        {100, 0, true, 0, 100}, {90, 400, true, 90, 100},
    };
    for (const Case& c : cases) {
        m.StoreSelection(c.anchor, c.end);
        const HexSelection s = m.Selection();
        EXPECT_EQ(s.active, c.active) << c.anchor << "," << c.end;
        if (c.active) {
            EXPECT_EQ(s.lo, c.lo) << c.anchor << "," << c.end;
            EXPECT_EQ(s.hi, c.hi) << c.anchor << "," << c.end;
        }
    }

    m.StoreSelection(20, 3);
    const int expected[] = {0, 1, 2, 2};  // by caret mode: offset, char, high, low
    // Relies on the mode constants being 0 to 3 in the order offset, character, high digit, low
    // digit. Both digits share column 2.
    for (int mode = 0; mode < 4; ++mode) {
        m.SetCaretMode(mode);
        EXPECT_EQ(m.HighlightColumn(), expected[mode]) << mode;
    }
    m.StoreSelection(-1, -1);
    m.SetCaretMode(kCaretHigh);
    EXPECT_EQ(m.HighlightColumn(), 0);
}

// The range 10 to 30 is cut to each row and counted from the row's start: 10 to 16 in row 0, and 0
// to 30 - 16 = 14 in row 1. A row outside the range gets an empty span.
TEST(HexModelSelection, SpanWithinEachRow) {
    HexModel m;
    load(m, 40, 20);  // rows 0..15, 16..31, 32..39
    m.StoreSelection(30, 10);
    const HexSelection s = m.Selection();
    struct Case {
        int r, first, last;
    };
    for (const Case c : {Case{0, 10, 16}, Case{1, 0, 14}, Case{2, 0, 0}}) {
        const HexSpan span = selected_in_row(s, drawn_row(m, c.r));
        EXPECT_EQ(span.first, c.first) << c.r;
        EXPECT_EQ(span.last, c.last) << c.r;
    }
    m.StoreSelection(35, 35);
    const HexSpan empty = selected_in_row(m.Selection(), drawn_row(m, 2));
    EXPECT_EQ(empty.first, empty.last);
}

// Column and row are counted from the top, not from multiples of 16. With top 680, byte 717 is 37
// bytes on, so row 2, index 5, although 717 modulo 16 is 13. Its high digit is at cell 9 + 3 * 5 =
// 24, x 168.
TEST(HexModelCaret, PlacementPerMode) {
    HexModel m;
    load(m, 1000, 20);
    m.SetTop(0x2A8);
    const int32_t p = 0x2A8 + 2 * 16 + 5;  // row 2, index 5
    struct Case {
        int mode;
        int x;
        bool wide;
    };
    const Case cases[] = {
        {kCaretOffset, 0, true},
        {kCaretChar, (9 + 48 + 5) * kCell, false},
        {kCaretHigh, (9 + 15) * kCell, false},
        {kCaretLow, (9 + 16) * kCell, false},
    };
    for (const Case& c : cases) {
        m.SetCaretMode(c.mode);
        const HexCaretPlacement placed = place(m, p, 600, 20 * kLine);
        EXPECT_EQ(placed.x, c.x) << c.mode;
        EXPECT_EQ(placed.y, 2 * kLine) << c.mode;
        EXPECT_EQ(placed.wide, c.wide) << c.mode;
        EXPECT_TRUE(placed.visible) << c.mode;
        // The place stays readable after the call, which the shape rule tested further down
        // depends on.
        EXPECT_EQ(m.CaretX(), c.x);
        EXPECT_EQ(m.CaretY(), 2 * kLine);
    }
}

TEST(HexModelCaret, HiddenOutsideTheClientArea) {
    HexModel m;
    load(m, 1000, 20);
    m.SetCaretMode(kCaretChar);
    m.SetTop(0x2A8);
    // Below the last row.
    EXPECT_FALSE(place(m, 0x2A8 + 20 * 16, 600, 20 * kLine).visible);
    // Right of a narrow client area.
    EXPECT_FALSE(place(m, 0x2A8 + 15, 60 * kCell, 20 * kLine).visible);
    // A byte above the first row, even one in the same 16-byte block, lies
    // above the client area and is not folded into the first row.
    const HexCaretPlacement above = place(m, 0x2A0, 600, 20 * kLine);
    // 0x2A0 is 8 bytes before the top. The row has to round down to -1 with index 8; plain integer
    // division would give row 0 and index -8.
    EXPECT_FALSE(above.visible);
    EXPECT_EQ(above.y, -kLine);
    EXPECT_EQ(above.x, (9 + 48 + 8) * kCell);
}

TEST(HexModelCaret, StoredPlaceShapeRule) {
    HexModel m;
    load(m, 100, 20);
    m.SetCaretMode(kCaretOffset);
    place(m, 0, 600, 20 * kLine);  // x = 0
    EXPECT_TRUE(m.CaretWideAtStoredPlace());
    // Only the columns change and the caret is not placed again. The answer still turns false, so
    // it depends on the columns now shown as well as on the stored x of 0.
    m.SetColumns(false, true, true);
    EXPECT_FALSE(m.CaretWideAtStoredPlace());
    m.SetColumns(true, true, true);
    m.SetCaretMode(kCaretHigh);
    place(m, 0, 600, 20 * kLine);  // x = 9 cells
    EXPECT_FALSE(m.CaretWideAtStoredPlace());
}

}  // namespace
