/*
 * Turns the model's state into what one paint needs: the rows that fit, their characters, the
 * highlighted part of each, and both scroll bar settings. Nothing is kept between calls and the
 * model is only read; text goes into buffers the caller supplies, without a terminator. The
 * vertical bar's setting and the way back from a bar position to a row share row_count and
 * rows_per_bar_step, so both directions use one scale.
 */
#include "hexview/hex_layout.h"

#include <algorithm>

#include "platform/hex_digits.h"

namespace korvane {

namespace {

// The thumb can go no further than max - page + 1: 1000 bytes make 63 rows, so max 62 and page 20
// give thumb_max 43. No rows arrive as max -1 and end as thumb_max 0, a disabled bar. Values are
// clamped before they are narrowed to int.
HexScrollBarSetting make_setting(int64_t max, int64_t page, int64_t position) {
    HexScrollBarSetting s;
    s.min = 0;
    s.max = static_cast<int>(std::clamp<int64_t>(max, -1, INT32_MAX));
    s.page = static_cast<int>(std::clamp<int64_t>(page, 0, INT32_MAX));
    s.thumb_max =
        static_cast<int>(std::clamp<int64_t>(max - std::max<int64_t>(page, 1) + 1, 0, INT32_MAX));
    s.position = static_cast<int>(std::clamp<int64_t>(position, 0, s.thumb_max));
    s.enabled = s.thumb_max > 0;
    return s;
}

}  // namespace

// Fills from the last digit backwards, so digits beyond the requested width are dropped; the
// caller picks a width that fits, as OffsetDigits does.
int format_offset(uint64_t offset, char* out, int digits) {
    digits = std::clamp(digits, 8, kHexOffsetChars);
    for (int i = digits - 1; i >= 0; --i) {
        out[i] = kHexDigits[offset & 0xF];
        offset >>= 4;
    }
    return digits;
}

int format_hex_cells(const uint8_t* bytes, int count, int bytes_per_line, char* out) {
    char* p = out;
    for (int i = 0; i < count; ++i) {
        *p++ = kHexDigits[bytes[i] >> 4];
        *p++ = kHexDigits[bytes[i] & 0xF];
        *p++ = ' ';
    }
    for (int i = count; i < bytes_per_line; ++i) {
        *p++ = ' ';
        *p++ = ' ';
        *p++ = ' ';
    }
    return static_cast<int>(p - out);
}

int format_char_cells(const uint8_t* bytes, int count, char* out) {
    for (int i = 0; i < count; ++i) out[i] = hex_display_char(bytes[i]);
    return count;
}

int drawn_row_count(const HexModel& model, int client_height) {
    if (!model.HasData() || model.LineHeight() <= 0 || model.BytesPerLine() <= 0) return 0;
    const int64_t remaining = int64_t{model.GetLength()} - model.Top();
    if (remaining <= 0) return 0;
    // Rounded up so that a partly filled last row is drawn: 40 bytes left at 16 per line make 3
    // rows.
    const int64_t rows_with_data = (remaining + model.BytesPerLine() - 1) / model.BytesPerLine();
    const int64_t whole_rows = std::max(client_height, 0) / model.LineHeight();
    return static_cast<int>(std::min(rows_with_data, whole_rows));
}

HexRow drawn_row(const HexModel& model, int r) {
    HexRow row;
    const int64_t offset = model.Top() + int64_t{r} * model.BytesPerLine();
    row.offset = static_cast<int64_t>(offset);
    row.count =
        static_cast<int>(std::clamp<int64_t>(model.GetLength() - offset, 0, model.BytesPerLine()));
    row.y = r * model.LineHeight();
    return row;
}

HexSpan selected_in_row(const HexSelection& selection, const HexRow& row) {
    HexSpan span;
    if (!selection.active) return span;
    // Both ends are clamped to the row: a selection of 10 to 40 covers 10 to 16 in the row at 0
    // and 0 to 8 in the row at 32. A row outside it gets equal ends.
    const int64_t first = std::clamp<int64_t>(int64_t{selection.lo} - row.offset, 0, row.count);
    const int64_t last = std::clamp<int64_t>(int64_t{selection.hi} - row.offset, 0, row.count);
    span.first = static_cast<int>(first);
    span.last = static_cast<int>(std::max(first, last));
    return span;
}

// The range counts a partly filled last row as a row. Counting whole rows
// only (length / 16 - 1) would leave the thumb unable to reach the last bytes
// of a buffer whose length is not a multiple of 16: with 1000 bytes and a
// 20-row page the thumb would stop at row 42, and bytes 992..999 would only be
// reachable by the keys.
namespace {

int64_t row_count(const HexModel& model) {
    const int64_t line = model.BytesPerLine() > 0 ? model.BytesPerLine() : 1;
    return (model.GetLength() + line - 1) / line;
}

}  // namespace

int64_t rows_per_bar_step(const HexModel& model) {
    const int64_t rows = row_count(model);
    // Rounding up keeps the steps within kHexBarMaxSteps; one row more than that limit already
    // gives 2 rows per step.
    return rows <= kHexBarMaxSteps ? 1 : (rows + kHexBarMaxSteps - 1) / kHexBarMaxSteps;
}

int64_t last_top_row(const HexModel& model) {
    return std::max<int64_t>(row_count(model) - model.PageLines(), 0);
}

int64_t row_of_bar_position(const HexModel& model, int64_t position) {
    const int64_t scale = rows_per_bar_step(model);
    if (scale == 1) return position;
    // Steps and page are rounded, so position times scale could miss the last page; the bar's end
    // is mapped to it directly.
    if (position >= vertical_scroll_bar(model).thumb_max) return last_top_row(model);
    return std::max<int64_t>(position, 0) * scale;
}

HexScrollBarSetting vertical_scroll_bar(const HexModel& model) {
    const int64_t line = model.BytesPerLine() > 0 ? model.BytesPerLine() : 1;
    const int64_t rows = row_count(model);
    const int64_t scale = rows_per_bar_step(model);
    if (scale == 1) return make_setting(rows - 1, model.PageLines(), model.Top() / line);
    const int64_t steps = (rows + scale - 1) / scale;
    const int64_t page = std::max<int64_t>(model.PageLines() / scale, 1);
    HexScrollBarSetting s = make_setting(steps - 1, page, model.Top() / line / scale);
    // The counterpart of the end rule in row_of_bar_position: with the last page shown, the thumb
    // stands at its end even where the division gave less.
    if (model.Top() / line >= last_top_row(model)) s.position = s.thumb_max;
    return s;
}

HexScrollBarSetting horizontal_scroll_bar(const HexModel& model) {
    const int64_t line = model.BytesPerLine();
    const int64_t cells = (model.ShowOffset() ? model.OffsetDigits() : 0) +
                          (model.ShowHex() ? 3 * line : 0) + (model.ShowAscii() ? line : 0);
    HexScrollBarSetting s = make_setting(cells * model.CharWidth(), 1, 0);
    return s;
}

}  // namespace korvane
