// Caret movement, the key table and typing over the bytes.
#include <algorithm>

#include "hexview/hex_model.h"

namespace korvane {

namespace {

// The value of a hex digit the hex column accepts: 0-9 and a-f only (the
// upper-case letters are not digits there); -1 for anything else.
int hex_digit_value(int ch) {
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    return -1;
}

// Tab counts as navigation here, so OnKeyDown excludes it separately wherever the selection is
// concerned.
bool is_navigation(HexKey key) {
    return key != HexKey::insert && key != HexKey::del && key != HexKey::other;
}

}  // namespace

void HexModel::MoveCaret(int dx, int dy) {
    if (m_caret_mode == kCaretOffset) return;  // the caret neither moves nor is redrawn
    const int64_t line = m_bytes_per_line;
    int64_t caret = m_caret;
    switch (m_caret_mode) {
    case kCaretChar: caret += dx + dy * line; break;
    case kCaretHigh:
        if (dx != 0) m_caret_mode = kCaretLow;
        if (dx == -1) caret -= 1;
        caret += dy * line;
        break;
    default:  // low digit
        if (dx != 0) m_caret_mode = kCaretHigh;
        if (dx == 1) caret += 1;
        caret += dy * line;
        break;
    }
    if (caret < 0) caret = 0;
    // Past the end the move is taken back; a switched digit stays switched.
    if (caret >= GetLength()) caret -= dy * line + dx;
    // Taking back from 0 in an empty buffer would leave the data.
    SetCaret(std::max<int64_t>(caret, 0));
    if (m_keyboard_scroll) {
        if (m_caret < m_top)
            Scroll(kScrollLineUp, 0);
        else if (int64_t{m_caret} >= m_top + int64_t{m_page_lines} * line)
            Scroll(kScrollLineDown, 0);
        m_keyboard_scroll = false;
    }
    PlaceCaret(m_caret);
}

void HexModel::ExtendSelectionTo(bool add_one) {
    // The selection's end is exclusive. Shift+Right on the high digit of byte 4 leaves the caret
    // on byte 4, so the end must be 5 for that byte to be selected. In the character column the
    // caret itself has already moved to 5.
    const bool digit = m_caret_mode == kCaretHigh || m_caret_mode == kCaretLow;
    StoreSelection(m_sel_anchor, m_caret + (add_one && digit ? 1 : 0));
}

bool HexModel::CaretColumnShown() const {
    switch (m_caret_mode) {
    case kCaretChar: return m_show_ascii;
    case kCaretHigh:
    case kCaretLow: return m_show_hex;
    default: return m_show_offset;
    }
}

void HexModel::OnKeyDown(HexKey key, bool shift, bool ctrl) {
    if (!HasData()) return;
    const bool former = m_keyboard_scroll;
    m_keyboard_scroll = true;
    if (key != HexKey::other) m_buffer.EndTypingRun();  // a typing run ends where the caret moves
    const int64_t length = GetLength();
    const int64_t line = m_bytes_per_line;
    // Tab looks at neither Shift nor the selection.
    const bool extending = shift && is_navigation(key) && key != HexKey::tab;
    if (is_navigation(key) && key != HexKey::tab) {
        if (!extending)
            ResetSelection(-1, -1);
        else if (m_sel_anchor < 0)
            StoreSelection(m_caret, -1);
    }
    switch (key) {
    case HexKey::tab:
        m_caret_mode =
            (m_caret_mode == kCaretOffset || m_caret_mode == kCaretChar) ? kCaretHigh : kCaretChar;
        MoveCaret(0, 0);
        // The highlight follows the caret's column: drawn there now, as Copy will take it.
        if (HasSelection()) Redraw();
        break;
    case HexKey::left: MoveCaret(-1, 0); break;
    case HexKey::right: MoveCaret(1, 0); break;
    case HexKey::up: MoveCaret(0, -1); break;
    case HexKey::down: MoveCaret(0, 1); break;
    case HexKey::page_up:
    case HexKey::page_down: {
        const int64_t old_top = m_top;
        Scroll(key == HexKey::page_up ? kScrollPageUp : kScrollPageDown, 0);
        SetCaret(m_caret + (m_top - old_top));
        MoveCaret(0, 0);
        break;
    }
    case HexKey::home:
        if (ctrl) {
            Scroll(kScrollThumbTrack, 0);
            m_caret = 0;
        } else {
            m_caret -= m_caret % line;
        }
        MoveCaret(0, 0);
        break;
    case HexKey::end:
        if (ctrl) {
            SetCaret(length - 1);
            const int64_t row = (int64_t{length} + line / 2) / line - m_page_lines;
            ScrollTo(kScrollThumbTrack, m_short_partial ? 0 : row);
        } else {
            SetCaret(static_cast<int64_t>(
                std::min<int64_t>((int64_t{m_caret} / line + 1) * line - 1, length - 1)));
        }
        MoveCaret(0, 0);
        break;
    case HexKey::insert: {
        if (!CaretColumnShown()) break;  // as typing: no edit at a caret that cannot be seen
        const int64_t span = int64_t{m_sel_end} - m_sel_anchor;
        InsertGap(m_caret, span >= 1 ? static_cast<int64_t>(span) : 1);
        Redraw();
        break;
    }
    case HexKey::del:
        if (!CaretColumnShown()) break;
        if (HasSelection())
            Clear();
        else
            DeleteRange(m_caret, m_caret + 1);
        Redraw();
        break;
    case HexKey::other: break;
    }
    if (extending) {
        // End stands on the last byte of the row (or of the data) and selects through it, in
        // every column: otherwise the keyboard could never select the last byte.
        if (key == HexKey::end)
            StoreSelection(m_sel_anchor, m_caret + 1);
        else
            ExtendSelectionTo(key == HexKey::right || key == HexKey::down);
        Redraw();
    }
    m_keyboard_scroll = former;
}

void HexModel::OnChar(int ch, bool ctrl) {
    if (!HasData() || ch == 9) return;
    if (ctrl) {
        switch (ch) {
        case 1: SelectAll(); return;  // Ctrl+A, in the character column too
        case 3:
            if (HasSelection()) Copy();
            return;
        case 22: Paste(); return;
        case 24:
            if (HasSelection()) Cut();
            return;
        case 25: Redo(); return;  // Ctrl+Y
        case 26: Undo(); return;
        default: break;  // every other code is typed
        }
    }
    if (ch == 8) {
        if (ReadOnly()) {
            Refuse(HexEdit::read_only);
            return;
        }
        if (m_caret > 0 && CaretColumnShown()) {
            --m_caret;
            DeleteRange(m_caret, m_caret + 1);
            PlaceCaret(m_caret);
            Redraw();
        }
        return;
    }
    ResetSelection(-1, -1);
    // An empty buffer has no byte to type over; a caret in a hidden column cannot be seen, so
    // typing there (as Backspace, Delete and Insert) would change a byte the user does not see.
    if (m_caret >= GetLength() || !CaretColumnShown()) return;
    const uint8_t byte = m_buffer.At(m_caret);
    // The caret that typing moves past the last row shown brings that row into view.
    const bool former = m_keyboard_scroll;
    m_keyboard_scroll = true;
    switch (m_caret_mode) {
    case kCaretChar:
        if (const HexEdit r = m_buffer.TypeByte(m_caret, static_cast<uint8_t>(ch));
            r != HexEdit::done) {
            Refuse(r);
            break;
        }
        MoveCaret(1, 0);
        break;
    case kCaretHigh:
    case kCaretLow: {
        const int v = hex_digit_value(ch);
        if (v < 0) break;
        const int value = m_caret_mode == kCaretHigh ? v * 16 + (byte & 0x0F) : (byte & 0xF0) + v;
        if (const HexEdit r = m_buffer.TypeByte(m_caret, static_cast<uint8_t>(value));
            r != HexEdit::done) {
            Refuse(r);
            break;
        }
        MoveCaret(1, 0);
        break;
    }
    default: break;
    }
    m_keyboard_scroll = former;
    Redraw();
}

}  // namespace korvane
