// Hit testing and the mouse: clicks, Shift+click, drag selections.
#include <algorithm>

#include "hexview/hex_model.h"

namespace korvane {

HexHit HexModel::HitTest(int x, int y) {
    HexHit miss;
    if (!HasData() || m_line_height <= 0 || m_char_width <= 0) return miss;
    // Only whole rows: the strip under the last one shows the top of a row the user cannot
    // read, so a click there picks nothing.
    const int row = y / m_line_height;
    if (row < 0 || row >= m_page_lines) return miss;
    const int cw = m_char_width;
    const int line = m_bytes_per_line;
    int c = static_cast<int>((int64_t{x} + cw) / cw);
    const int64_t row_first = m_top + int64_t{row} * line;
    int64_t byte = -1;
    int mode = 0;
    int cell = 0;
    if (m_show_offset && c <= OffsetDigits()) {
        byte = row_first;
        mode = kCaretOffset;
        cell = 0;
    } else if (m_show_hex && c < m_hex_x / cw + 3 * line) {
        const int h = m_hex_x / cw;
        if (c % 3 != 0) --c;
        byte = row_first + (c - h) / 3;
        mode = c % 3 == 1 ? kCaretLow : kCaretHigh;
        cell = c;
    } else if (m_show_ascii && c <= m_ascii_x / cw + line) {
        const int a = m_ascii_x / cw;
        const int k = std::max(0, c - 1 - a);
        byte = row_first + k;
        mode = kCaretChar;
        cell = a + k;
    } else {
        return miss;
    }
    if (byte < 0 || byte >= GetLength()) return miss;
    m_caret = static_cast<int64_t>(byte);
    m_caret_mode = mode;
    return HexHit{true, cell, row};
}

bool HexModel::OnLButtonDown(int x, int y, bool shift) {
    if (!HasData()) return false;
    // Shift makes the caret's current byte the anchor, replacing any earlier one.
    if (shift) StoreSelection(m_caret, m_sel_end);
    // HitTest overwrites m_caret on a hit, so the anchor had to be taken from it beforehand.
    const HexHit hit = HitTest(x, y);
    if (hit.hit) {
        HideCaret();
        m_caret_x = hit.cell * m_char_width;
        m_caret_y = hit.row * m_line_height;
        m_caret_wide = hit.cell == 0 && m_show_offset;
        CaretChanged();
        if (shift) {
            ExtendSelectionTo(true);
            Redraw();
        }
    }
    if (!shift) return true;  // a drag or a plain click: the caller finds out
    if (!HasSelection()) {
        m_caret_shown = true;
        CaretChanged();
    }
    return false;
}

void HexModel::OnDragStart() {
    if (!HasData()) return;
    // Equal ends form an empty selection that still counts, which lets OnMouseMove extend it.
    StoreSelection(m_caret, m_caret);
    m_dragging = true;
    HideCaret();
}

void HexModel::OnPlainClick() {
    if (!HasData()) return;
    // Read before the selection is cleared; a lone anchor counts too.
    const bool had = m_sel_anchor >= 0;
    StoreSelection(-1, -1);
    if (had) Redraw();
    m_caret_shown = true;
    CaretChanged();
}

void HexModel::OnMouseMove(int x, int y, bool left_held) {
    if (!HasData() || !left_held || m_sel_anchor < 0) return;
    if (y < 0) {
        Scroll(kScrollLineUp, 0);
        y = 0;
    } else if (y >= m_client_height) {
        Scroll(kScrollLineDown, 0);
        y = std::max(m_client_height - 1, 0);
    }
    // In the strip under the last whole row the drag goes on at that row.
    if (m_line_height > 0 && y / m_line_height == m_page_lines)
        y = std::max(m_page_lines * m_line_height - 1, 0);
    const int64_t old_end = m_sel_end;
    if (HitTest(x, y).hit) ExtendSelectionTo(true);
    HideCaret();
    if (m_sel_end != old_end) Redraw();
}

void HexModel::OnLButtonUp() {
    m_dragging = false;
}

}  // namespace korvane
