#pragma once
// What one paint of the hex view shows, computed from the model alone: which
// rows are drawn, the text of each row's three columns, which bytes of a row
// are highlighted, and the settings of both scroll bars. Every function here
// looks only at the rows it is asked about, so a paint costs the same for any
// amount of data.

#include <cstdint>

#include "hexview/hex_model.h"

namespace korvane {

// Widest row the text buffers below must hold.
inline constexpr int kHexMaxBytesPerLine = 64;
// Buffer sizes for one row's texts (without terminator): the offset column has 8 digits below
// 4 GiB and up to 16 above.
inline constexpr int kHexOffsetChars = 16;
inline constexpr int kHexCellsChars = 3 * kHexMaxBytesPerLine;

// The character column's picture of a byte: printable ASCII (0x20 to 0x7E)
// as itself, everything else as '.'.
inline char hex_display_char(uint8_t b) {
    return (b >= 0x20 && b <= 0x7E) ? static_cast<char>(b) : '.';
}

// "%08lX" of the offset into out[0..7]; returns 8. With `digits` (8 to 16), that many
// upper-case digits, zero-padded.
int format_offset(uint64_t offset, char* out, int digits = 8);
// Each of `count` bytes as two upper-case digits and a space; then three
// spaces for every byte the row lacks up to bytes_per_line. Returns the
// number of characters written, 3 * max(count, bytes_per_line).
int format_hex_cells(const uint8_t* bytes, int count, int bytes_per_line, char* out);
// One character per byte (hex_display_char); a short row is not padded.
// Returns count.
int format_char_cells(const uint8_t* bytes, int count, char* out);

// One drawn row: the offset of its first byte, how many bytes it holds and
// its top edge in client pixels.
struct HexRow {
    int64_t offset = 0;
    int count = 0;
    int y = 0;
};

// Number of rows a paint draws: whole rows only, up to the client height, and
// none past the row holding the last byte (none at all for 0 bytes or
// without data).
int drawn_row_count(const HexModel& model, int client_height);
// Row r (0 = first visible row); valid for r < drawn_row_count.
HexRow drawn_row(const HexModel& model, int r);

// Indexes within a row [first, last) that the selection covers; first ==
// last when none.
struct HexSpan {
    int first = 0;
    int last = 0;
};
HexSpan selected_in_row(const HexSelection& selection, const HexRow& row);

// A scroll bar's setting in the classic form (range min..max with a page)
// and as slider positions: the thumb can be placed at 0 ... thumb_max.
struct HexScrollBarSetting {
    int min = 0;
    int max = 0;
    int page = 0;
    int position = 0;
    int thumb_max = 0;
    bool enabled = false;  // false: shown disabled, never hidden
};
// Rows 0 ... last row (a partly filled last row included), page m_page_lines,
// position m_top / m_bytes_per_line. A bar counts in 32 bits: past kHexBarMaxSteps rows each
// step of the bar stands for several rows (rows_per_bar_step), and its last position for the
// last page.
HexScrollBarSetting vertical_scroll_bar(const HexModel& model);
inline constexpr int64_t kHexBarMaxSteps = int64_t{1} << 30;
int64_t rows_per_bar_step(const HexModel& model);
// The first row shown for a bar position.
int64_t row_of_bar_position(const HexModel& model, int64_t position);
// The row the top of the last page starts at.
int64_t last_top_row(const HexModel& model);
// Pixels 0 ... width of the shown columns, page 1, position 0. The view
// never scrolls horizontally; the bar only shows how wide a row is.
HexScrollBarSetting horizontal_scroll_bar(const HexModel& model);

}  // namespace korvane
