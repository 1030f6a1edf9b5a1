/*
 * Carries out loading, selection storage, layout, vertical scrolling, caret placement and edits,
 * and tells the observer what became stale. An edit goes to m_buffer first; once that succeeds,
 * the selection is cleared and the layout marked dirty, and caret and top row are pulled back if
 * the data shrank. Layout turns the font's cell size into column positions and page rows, and
 * PlaceCaret and ScrollTo work with those of the last layout. m_keyboard_scroll decides whether a
 * scroll takes the caret along.
 */
#include "hexview/hex_model.h"

#include <algorithm>
#include <cstring>

#include "hexview/hex_layout.h"
#include "hexview/hex_texts.h"

namespace korvane {

namespace {

// Saturates instead of wrapping, so a caret billions of rows away still gets a coordinate outside
// the client area.
int clamp_to_int(int64_t v) {
    return static_cast<int>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// Floor division: a byte above the first visible row lands on a negative
// row (off screen) instead of being folded into row 0.
int64_t floor_div(int64_t a, int64_t b) {
    // C++ division rounds toward zero, so -11 / 16 is 0; the remainder and the differing signs
    // make it -1.
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

}  // namespace

// The buffer holds this object's address from here until the destructor body, which runs while
// m_buffer is still alive.
HexModel::HexModel() {
    m_buffer.AddObserver(this);
}

HexModel::~HexModel() {
    m_buffer.RemoveObserver(this);
}

void HexModel::SetClientSize(int width, int height) {
    m_client_width = std::max(width, 0);
    m_client_height = std::max(height, 0);
}

// m_observer is never null, since SetObserver puts m_no_observer in place of a null one; calls to
// it need no check.
void HexModel::OnBytesChanged(const HexChange& change) {
    m_observer->OnBytesChanged(change);
}

// --- data --------------------------------------------------------------------

bool HexModel::SetData(const uint8_t* source, int64_t n) {
    const bool ok = m_buffer.Assign(source, n);
    // Runs after a failed Assign too, because the old caret, top and selection no longer belong to
    // the buffer's content.
    TakeOver();
    return ok;
}

bool HexModel::OpenSource(std::shared_ptr<FileSource> file) {
    if (!m_buffer.Open(std::move(file))) return false;
    TakeOver();
    return true;
}

bool HexModel::AdoptData(std::unique_ptr<uint8_t[]> data, int64_t n) {
    // Tested before the cast to size_t, which would turn a negative n into a huge size.
    if (n < 0 || (!data && n > 0)) return false;
    return AdoptData(FileBuffer::adopt(std::move(data), static_cast<size_t>(n)), n);
}

bool HexModel::AdoptData(FileBuffer data, int64_t n) {
    if (!m_buffer.Adopt(std::move(data), n)) return false;
    TakeOver();
    return true;
}

// Resets the view for a new block. The caller must have changed m_buffer already, as the length
// and HasData are read from it here.
void HexModel::TakeOver() {
    m_caret = 0;
    m_caret_mode = kCaretHigh;
    m_top = 0;
    m_layout_dirty = true;
    m_dragging = false;
    // The selection is cleared only once length and top belong to the new
    // block, so the redraw it causes never reads past the block's end.
    ResetSelection(-1, -1);
    if (!HasData()) HideCaret();
    m_observer->OnScrollPosition();
}

int64_t HexModel::GetData(uint8_t* destination, int64_t n) const {
    const int64_t length = GetLength();
    // The length is returned even when nothing is copied, so a null destination serves to ask for
    // the size.
    if (destination != nullptr && n > 0 && length > 0)
        m_buffer.Read(0, destination, static_cast<size_t>(std::min(n, length)));
    return length;
}

std::vector<uint8_t> HexModel::Bytes(int64_t from, int64_t to) const {
    from = std::clamp<int64_t>(from, 0, GetLength());
    // Clamped from below by `from`, so a reversed range gives an empty vector and not a negative
    // size.
    to = std::clamp<int64_t>(to, from, GetLength());
    std::vector<uint8_t> out(static_cast<size_t>(to - from));
    if (!out.empty()) m_buffer.Read(from, out.data(), out.size());
    return out;
}

int HexModel::OffsetDigits() const {
    int digits = 8;
    // Counts the hex digits of the last offset above the low 32 bits: exactly 4 GiB ends at
    // FFFFFFFF and keeps 8 digits, one byte more needs 9.
    for (uint64_t last = static_cast<uint64_t>(std::max<int64_t>(GetLength() - 1, 0)) >> 32;
         last != 0; last >>= 4)
        ++digits;
    return digits;
}

// --- state ---------------------------------------------------------------------

int HexModel::ScrollRow() const {
    return vertical_scroll_bar(*this).position;
}

void HexModel::SetTop(int64_t top) {
    m_top = std::clamp<int64_t>(top, 0, GetLength());
}

void HexModel::SetCaret(int64_t caret) {
    // The inner max keeps the upper bound at 0 for an empty buffer, since clamp requires bounds in
    // order.
    m_caret = std::clamp<int64_t>(caret, 0, std::max<int64_t>(GetLength() - 1, 0));
}

void HexModel::SetCaretMode(int mode) {
    m_caret_mode = std::clamp(mode, 0, 3);
}

void HexModel::StoreSelection(int64_t anchor, int64_t end) {
    const int64_t length = GetLength();
    auto keep = [length](int64_t v) { return v < 0 ? -1 : std::min(v, length); };
    m_sel_anchor = keep(anchor);
    // An end never stands without an anchor, while an anchor may wait without an end.
    m_sel_end = m_sel_anchor < 0 ? -1 : keep(end);
    m_observer->OnSelectionChanged();
}

void HexModel::SetColumns(bool offset, bool hex, bool ascii) {
    m_show_offset = offset;
    m_show_hex = hex;
    m_show_ascii = ascii;
    m_layout_dirty = true;
    Redraw();
}

HexSelection HexModel::Selection() const {
    HexSelection s;
    if (!HasSelection()) return s;
    s.active = true;
    // The anchor may lie after the end when the selection was extended backwards: anchor 40 and
    // end 10 give lo 10, hi 40.
    s.lo = std::min(m_sel_anchor, m_sel_end);
    s.hi = std::max(m_sel_anchor, m_sel_end);
    return s;
}

int HexModel::HighlightColumn() const {
    if (!HasSelection()) return 0;
    if (m_caret_mode == kCaretChar) return 1;
    if (m_caret_mode == kCaretHigh || m_caret_mode == kCaretLow) return 2;
    return 0;
}

// --- layout --------------------------------------------------------------------

bool HexModel::Layout(int char_width, int line_height, int client_height) {
    // Without data the dirty flag stays set, so the first paint after loading still computes the
    // layout.
    if (!m_layout_dirty || !HasData()) return false;
    const int64_t length = GetLength();
    m_char_width = char_width;
    m_line_height = line_height;
    // The offset column takes one blank cell after its digits: 8 digits at 10 pixels put the hex
    // column at 90 and, with 16 bytes of 3 cells, the character column at 570.
    m_hex_x = m_show_offset ? (OffsetDigits() + 1) * char_width : 0;
    m_ascii_x = m_hex_x + (m_show_hex ? 3 * m_bytes_per_line * char_width : 0);
    m_page_lines = line_height > 0 ? std::max(client_height, 0) / line_height : 0;
    m_short_partial = false;
    // Data shorter than the client area shrinks the page to the rows it has: 100 bytes in a 20-row
    // area give 7 page rows, and m_short_partial is set because the last holds only 4 bytes.
    // Ctrl+End then scrolls to row 0.
    if (int64_t{m_bytes_per_line} * m_page_lines > length) {
        m_page_lines =
            static_cast<int32_t>((int64_t{length} + m_bytes_per_line - 1) / m_bytes_per_line);
        m_short_partial = length % m_bytes_per_line != 0;
    }
    m_layout_dirty = false;
    return true;
}

// --- scrolling -----------------------------------------------------------------

bool HexModel::Scroll(int request, int position) {
    // Only thumb tracking carries a position; it is converted from bar steps to a row here, so
    // ScrollTo deals in rows alone.
    return ScrollTo(request,
                    request == kScrollThumbTrack ? row_of_bar_position(*this, position) : 0);
}

bool HexModel::ScrollTo(int request, int64_t row) {
    if (!HasData()) return false;
    const int64_t length = GetLength();
    const int64_t line = m_bytes_per_line;
    const int64_t page = int64_t{m_page_lines} * line;
    const int64_t old_top = m_top;
    int64_t top = old_top;
    switch (request) {
    case kScrollLineUp:
        if (top > 0) top = std::max<int64_t>(top - line, 0);
        break;
    case kScrollLineDown:
        if (top < length - page) top += line;
        break;
    case kScrollPageUp:
        if (top > 0) top = std::max<int64_t>(top - page, 0);
        break;
    case kScrollPageDown:
        if (top < length - page) top = std::min(top + page, length - page);
        break;
    case kScrollThumbTrack:
        // Kept within the data so that later row arithmetic cannot overflow.
        top = std::clamp<int64_t>(row, 0, length / line + 1) * line;
        // With a partly filled last row, the row after it would start beyond the data, so the top
        // stops at length.
        top = std::min(top, length);
        break;
    default:  // thumb released and every other request
        break;
    }
    m_top = static_cast<int64_t>(top);
    if (top != old_top) Redraw();
    m_observer->OnScrollPosition();
    // The caret moves by the same distance as the top and so keeps its place on screen, unless an
    // end of the data stops it. During key handling it stays on its byte.
    if (!m_keyboard_scroll)
        SetCaret(static_cast<int64_t>(std::clamp<int64_t>(m_caret + (top - old_top), 0, length)));
    PlaceCaret(m_caret);
    return top != old_top;
}

void HexModel::ScrollToRowKeepingCaret(int64_t row) {
    // The former value is put back, not false, so a call made while a key is being handled leaves
    // that state intact.
    const bool former = m_keyboard_scroll;
    m_keyboard_scroll = true;
    ScrollTo(kScrollThumbTrack, row);
    m_keyboard_scroll = former;
}

// --- caret ---------------------------------------------------------------------

HexCaretPlacement HexModel::PlaceCaret(int64_t p) {
    const int64_t line = m_bytes_per_line > 0 ? m_bytes_per_line : 1;
    const int64_t rel = int64_t{p} - m_top;
    // With top 16, byte 5 gives rel -11, hence row -1 and index 5: the right column, one row above
    // the client area.
    const int64_t row = floor_div(rel, line);
    const int64_t i = rel - row * line;
    int64_t x = 0;
    switch (m_caret_mode) {
    case kCaretChar: x = m_ascii_x + i * m_char_width; break;
    case kCaretHigh: x = m_hex_x + 3 * i * m_char_width; break;
    case kCaretLow: x = m_hex_x + (3 * i + 1) * m_char_width; break;
    default: x = 0; break;
    }
    HexCaretPlacement placed;
    placed.x = m_caret_x = clamp_to_int(x);
    placed.y = m_caret_y = clamp_to_int(row * m_line_height);
    placed.wide = m_caret_mode == kCaretOffset;
    placed.visible =
        placed.x >= 0 && placed.x < m_client_width && placed.y >= 0 && placed.y < m_client_height;
    // Without data the coordinates are stored, but the caret's shape and visibility stay as they
    // are.
    if (!HasData()) return placed;
    m_caret_wide = placed.wide;
    m_caret_shown = placed.visible && CaretColumnShown();  // a hidden column shows no caret
    CaretChanged();
    return placed;
}

// Works from the m_caret_x left by the last PlaceCaret and recomputes no position; a caret that
// has moved needs PlaceCaret.
void HexModel::ShowCaretAtStoredPlace() {
    if (!HasData()) return;
    m_caret_wide = CaretWideAtStoredPlace();
    m_caret_shown = CaretColumnShown();
    CaretChanged();
}

void HexModel::HideCaret() {
    if (!m_caret_shown) return;
    m_caret_shown = false;
    CaretChanged();
}

void HexModel::ResetSelection(int64_t anchor, int64_t end) {
    HideCaret();
    StoreSelection(anchor, end);
    Redraw();
    ShowCaretAtStoredPlace();
}

void HexModel::OnSetFocus() {
    if (HasData() && !HasSelection()) ShowCaretAtStoredPlace();
}

// --- edits -----------------------------------------------------------------------

bool HexModel::Refuse(HexEdit result) {
    if (result == HexEdit::too_long) m_observer->OnRefused(kHexTooLong);
    if (result == HexEdit::no_memory) m_observer->OnRefused(kHexNoMemory);
    if (result == HexEdit::read_only) m_observer->OnReadOnlyNote(kHexReadOnlyNote);
    return false;
}

void HexModel::Undo() {
    HexChange change;
    if (!HasData() || !m_buffer.Undo(&change)) return;
    AfterHistoryStep(change);
}

void HexModel::Redo() {
    HexChange change;
    if (!HasData() || !m_buffer.Redo(&change)) return;
    AfterHistoryStep(change);
}

void HexModel::AfterHistoryStep(const HexChange& change) {
    // The caret goes to where the step was made, the selection goes, and the row is shown.
    m_dragging = false;
    StoreSelection(-1, -1);
    if (m_caret_mode == kCaretLow) m_caret_mode = kCaretHigh;
    // Taking back an insertion at the end can leave the position equal to the length; SetCaret
    // then pulls it to the last byte.
    SetCaret(change.position);
    // Comes before ScrollIntoView, so that scrolling starts from a top row inside the changed
    // data.
    KeepTopWithinData();
    m_layout_dirty = true;
    Redraw();
    ScrollIntoView(m_caret);
    PlaceCaret(m_caret);  // shown, unless the client area cannot hold it
}

bool HexModel::DeleteRange(int64_t first, int64_t last) {
    const HexEdit result = m_buffer.DeleteRange(first, last);
    if (result != HexEdit::done) return Refuse(result);
    ResetSelection(-1, -1);
    const int64_t length = GetLength();
    // Deleting the last 2 of 10 bytes with the caret on byte 8 leaves length 8 and moves the caret
    // to byte 7; emptied data puts it at 0.
    if (m_caret >= length) {
        m_caret = std::max<int64_t>(length - 1, 0);
        PlaceCaret(m_caret);
    }
    KeepTopWithinData();
    m_layout_dirty = true;
    Redraw();
    return true;
}

void HexModel::KeepTopWithinData() {
    // A top row past the new end would show nothing: the last row comes back
    // to the bottom of the page.
    const int64_t length = GetLength();
    if (m_top == 0 || m_top < length) return;
    const int64_t rows = (int64_t{length} + m_bytes_per_line - 1) / m_bytes_per_line;
    // With 400 bytes left and a 20-row page there are 25 rows, so the top becomes row 5, offset
    // 80; fewer rows than a page give 0.
    m_top = static_cast<int64_t>(std::max<int64_t>(rows - m_page_lines, 0) * m_bytes_per_line);
    Redraw();
    m_observer->OnScrollPosition();
    PlaceCaret(m_caret);
}

bool HexModel::InsertGap(int64_t position, int64_t n) {
    const HexEdit result = m_buffer.InsertGap(position, n);
    if (result != HexEdit::done) return Refuse(result);
    // The caret keeps its offset, so after a gap made at the caret it stands on the gap's first
    // byte.
    ResetSelection(-1, -1);
    m_layout_dirty = true;
    Redraw();
    return true;
}

}  // namespace korvane
