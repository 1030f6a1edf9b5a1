#pragma once
// The hex view's state and every rule that changes it, without any windowing:
// the bytes (through their owner, HexBuffer), the first visible offset, the
// caret, the selection, the column flags, the results of the last layout,
// scrolling, the keys, the mouse, typing and the clipboard commands. The
// widget (hexview/ui/CHexView) measures the font, draws, shows scroll bars,
// reaches the system clipboard and turns its events into the calls below;
// it learns what changed through HexViewObserver.
//
// Caret and selection are kept behind setters: the caret always lies within
// the data, a selection end within 0 ... length, and still every state the
// rules use is possible (an end of exactly the length, an empty selection
// whose anchor equals its end, an anchor without an end).
//
// Nothing here walks the data: the bytes are read a row at a time through the
// piece table, and an edit costs O(log n) whatever the length, so typing over
// a byte costs the same for 1 KiB and for 100 GiB. Offsets are 64-bit.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "hexview/hex_buffer.h"
#include "hexview/hex_clipboard.h"

namespace korvane {

// The caret's column.
enum HexCaretMode : int {
    kCaretOffset = 0,  // offset column (wide caret)
    kCaretChar = 1,    // character column
    kCaretHigh = 2,    // high hex digit
    kCaretLow = 3,     // low hex digit
};

// Vertical scroll requests; the numbers are those the scroll bar and the key
// handlers pass (the classic scroll bar request codes).
enum HexScrollRequest : int {
    kScrollLineUp = 0,
    kScrollLineDown = 1,
    kScrollPageUp = 2,
    kScrollPageDown = 3,
    kScrollThumbPosition = 4,  // thumb released: changes nothing
    kScrollThumbTrack = 5,     // thumb dragged to `position` (a row number)
    kScrollTop = 6,
    kScrollBottom = 7,
    kScrollEndScroll = 8,
};

// The keys OnKeyDown knows; everything else is kKeyOther.
enum class HexKey {
    tab,
    left,
    right,
    up,
    down,
    page_up,
    page_down,
    home,
    end,
    insert,
    del,
    other,
};

// A half-open byte range [lo, hi); `active` is false when there is no
// selection. lo == hi with active set is an empty selection that still counts.
struct HexSelection {
    bool active = false;
    int64_t lo = 0;
    int64_t hi = 0;
};

// Where PlaceCaret put the caret, in client pixels.
struct HexCaretPlacement {
    int x = 0;
    int y = 0;
    bool wide = false;     // eight cells (offset column) instead of one
    bool visible = false;  // the point lies inside the client area
};

// A HitTest result: the character cell and the row under the point.
struct HexHit {
    bool hit = false;
    int cell = 0;
    int row = 0;
};

// What the clipboard offers, as the context menu and Paste need it.
struct HexClipboardOffer {
    bool examined = false;  // false: the clipboard could not be looked at
    bool exact = false;     // the exact bytes ("BinaryData")
    bool text = false;
};

// The system clipboard, supplied by the widget (or a test).
class HexClipboard {
public:
    virtual ~HexClipboard() = default;
    // Replaces the clipboard's content by both forms of n bytes (the text form
    // as hex_clipboard.h writes it for `caret_mode`). When either form cannot
    // be made, the clipboard keeps its content and false is returned.
    virtual bool Put(const uint8_t* bytes, size_t n, int caret_mode) = 0;
    virtual HexClipboardOffer Offers() = 0;
    // Hands what a paste inserts to `insert`, while the clipboard's block is
    // held: the exact bytes when offered, else the text (paste_of_text).
    // False when there is nothing to paste.
    virtual bool Take(const std::function<void(const HexPaste&)>& insert) = 0;
};

// What the widget must do after a change; every notice may come several
// times per input.
class HexViewObserver {
public:
    virtual ~HexViewObserver() = default;
    virtual void OnBytesChanged(const HexChange&) {}
    virtual void OnRedraw() {}        // the picture is stale
    virtual void OnCaretChanged() {}  // moved, shown or hidden
    virtual void OnSelectionChanged() {}
    virtual void OnScrollPosition() {}      // set the vertical bar to ScrollRow()
    virtual void OnRefused(const char*) {}  // an edit was refused; show the text
    // Typing or an edit in a read-only view: the text is a note, not a question.
    virtual void OnReadOnlyNote(const char*) {}
};

class HexModel : private HexBufferObserver {
public:
    HexModel();
    ~HexModel() override;
    HexModel(const HexModel&) = delete;
    HexModel& operator=(const HexModel&) = delete;

    void SetObserver(HexViewObserver* observer) {
        m_observer = observer ? observer : &m_no_observer;
    }
    void SetClipboard(HexClipboard* clipboard) { m_clipboard = clipboard; }
    // The client area the caret must lie in to be shown.
    void SetClientSize(int width, int height);

    // --- data ---------------------------------------------------------------
    // Takes over a copy of n bytes. A negative n, or a null source with n > 0,
    // takes an empty buffer; when the copy cannot be allocated the view is
    // left without data and false is returned. Clears the selection, puts the
    // caret on the high digit of byte 0 and scrolls to the top.
    bool SetData(const uint8_t* source, int64_t n);
    // Shows a file read on demand (no copy, whatever its size).
    bool OpenSource(std::shared_ptr<FileSource> file);
    // Takes ownership of `data` (at least n bytes) without copying. A null
    // block with n > 0 or a negative n is refused (returns false, nothing
    // changes); a null block with n == 0 takes an empty buffer.
    bool AdoptData(std::unique_ptr<uint8_t[]> data, int64_t n);
    // The same for a file's block as the file reader returns it (no copy).
    bool AdoptData(FileBuffer data, int64_t n);
    // Copies the first min(n, length) bytes out; returns the length.
    int64_t GetData(uint8_t* destination, int64_t n) const;
    int64_t GetLength() const { return m_buffer.HasData() ? m_buffer.Length() : 0; }
    // Copies [from, from + n) out (within the data).
    bool Read(int64_t from, uint8_t* out, size_t n) const { return m_buffer.Read(from, out, n); }
    std::vector<uint8_t> Bytes(int64_t from, int64_t to) const;
    bool HasData() const { return m_buffer.HasData(); }
    uint8_t At(int64_t i) const { return m_buffer.At(i); }
    bool ReadOnly() const { return m_buffer.ReadOnly(); }
    // Hex digits of the offset column: 8 below 4 GiB, more for longer data.
    int OffsetDigits() const;
    // The owner of the bytes, for observers of every change.
    HexBuffer& Buffer() { return m_buffer; }
    const HexBuffer& Buffer() const { return m_buffer; }

    // --- state, read ----------------------------------------------------------
    int64_t Top() const { return m_top; }
    int64_t Caret() const { return m_caret; }
    int CaretMode() const { return m_caret_mode; }
    int64_t SelAnchor() const { return m_sel_anchor; }
    int64_t SelEnd() const { return m_sel_end; }
    int32_t BytesPerLine() const { return m_bytes_per_line; }
    int32_t PageLines() const { return m_page_lines; }
    bool ShowOffset() const { return m_show_offset; }
    bool ShowHex() const { return m_show_hex; }
    bool ShowAscii() const { return m_show_ascii; }
    bool KeyboardScroll() const { return m_keyboard_scroll; }
    bool ShortPartial() const { return m_short_partial; }
    int LineHeight() const { return m_line_height; }
    int CharWidth() const { return m_char_width; }
    bool LayoutDirty() const { return m_layout_dirty; }
    int HexX() const { return m_hex_x; }
    int AsciiX() const { return m_ascii_x; }
    int CaretX() const { return m_caret_x; }
    int CaretY() const { return m_caret_y; }
    // The drawn caret: created and shown, and its shape.
    bool CaretShown() const { return m_caret_shown; }
    bool CaretWide() const { return m_caret_wide; }
    // The vertical bar's position for the current top row.
    int ScrollRow() const;
    // The selection as a range within 0 ... length. An anchor without an end
    // (a Shift press that hit nothing) selects nothing and is no selection for
    // any command; it only waits for a drag or an extending key to give it an end.
    HexSelection Selection() const;
    // The context menu's and the Delete key's test: an anchor and an end are set.
    bool HasSelection() const { return m_sel_anchor >= 0 && m_sel_end >= 0; }
    // 1 when the selection is highlighted in the character column, 2 in the
    // hex column, 0 when nothing is highlighted (no selection, or the caret in
    // the offset column).
    int HighlightColumn() const;

    // --- state, set (each kept within the data) -------------------------------
    void SetTop(int64_t top);      // 0 ... length
    void SetCaret(int64_t caret);  // 0 ... length - 1 (0 when empty)
    void SetCaretMode(int mode);   // 0 ... 3
    void SetKeyboardScroll(bool on) { m_keyboard_scroll = on; }
    // Stores a selection without the caret work of ResetSelection. Each end is
    // -1 or within 0 ... length; an anchor of -1 clears both.
    void StoreSelection(int64_t anchor, int64_t end);
    void SetColumns(bool offset, bool hex, bool ascii);
    // The client area's rows changed for good (a bar opened or closed under
    // them): the next paint lays the rows out again.
    void InvalidateLayout() {
        m_layout_dirty = true;
        Redraw();
    }

    // --- layout -------------------------------------------------------------
    // Recomputes column positions and page rows from the font's cell size and
    // the client height; does nothing unless the layout is dirty and there is
    // data. Returns true when it computed a layout.
    bool Layout(int char_width, int line_height, int client_height);

    // --- scrolling ----------------------------------------------------------
    // Applies one vertical scroll request to m_top; unless a key is being
    // handled the caret moves along. Returns true when m_top changed. The bar
    // position is announced and the caret placed in every case.
    bool Scroll(int request, int position);
    // Thumb tracking to `row` (a row, not a bar position) with the caret staying on its byte.
    void ScrollToRowKeepingCaret(int64_t row);
    // Thumb tracking to `row`, the caret moving along unless a key is being handled.
    bool ScrollTo(int request, int64_t row);

    // --- caret --------------------------------------------------------------
    // Computes the caret's pixel position for byte p in the current caret
    // mode, stores it in m_caret_x / m_caret_y and re-creates the caret there,
    // shown only when that point lies inside the client area.
    HexCaretPlacement PlaceCaret(int64_t p);
    // Hides the caret, stores the selection, redraws and shows the caret again
    // at its stored place. (-1, -1) clears the selection.
    void ResetSelection(int64_t anchor, int64_t end);
    // The shape rule used when the caret is re-created at its stored place:
    // wide when it stands at x = 0 and the offset column is shown.
    bool CaretWideAtStoredPlace() const { return m_caret_x == 0 && m_show_offset; }
    void ShowCaretAtStoredPlace();
    void HideCaret();
    // Focus gained: the caret comes back when there is data and no selection.
    void OnSetFocus();
    void OnKillFocus() { HideCaret(); }

    // --- caret movement, keys, typing -----------------------------------------
    void MoveCaret(int dx, int dy);
    void OnKeyDown(HexKey key, bool shift, bool ctrl);
    // One character code (0 ... 255); `ctrl` tells whether Ctrl was held.
    void OnChar(int ch, bool ctrl);

    // --- mouse ----------------------------------------------------------------
    // Maps a client point to a byte, a caret mode and a cell; on a hit stores
    // the byte in m_caret and the mode in m_caret_mode.
    HexHit HitTest(int x, int y);
    // A left press. Returns true when the caller must now find out whether a
    // drag starts (then OnDragStart) or the press is a plain click
    // (then OnPlainClick); false when the press is fully handled.
    bool OnLButtonDown(int x, int y, bool shift);
    void OnDragStart();
    void OnPlainClick();
    // The pointer moved with the left button held; the point may lie outside
    // the client area.
    void OnMouseMove(int x, int y, bool left_held);
    void OnLButtonUp();
    // The mouse is captured by a drag (anchor set from a press).
    bool Dragging() const { return m_dragging; }

    // --- edits ----------------------------------------------------------------
    // Both refuse a result longer than kHexMaxLength (telling the observer)
    // and leave the bytes as they were; false when nothing changed.
    bool DeleteRange(int64_t first, int64_t last);
    bool InsertGap(int64_t position, int64_t n);

    // --- clipboard commands -----------------------------------------------------
    // False when the clipboard could not take the bytes.
    bool Copy();
    void Cut();
    void Paste();
    // Inserts what a paste brings (over the selection, or at the caret), in
    // one move of the tail.
    void PasteBytes(const HexPaste& paste);
    void PasteBytes(const std::vector<uint8_t>& bytes) {
        PasteBytes(paste_of_exact(bytes.data(), bytes.size()));
    }
    void Clear();
    void SelectAll();
    // Takes back the last edit step, or does it again; the caret goes to where it was made.
    void Undo();
    void Redo();
    bool CanUndo() const { return m_buffer.CanUndo(); }
    bool CanRedo() const { return m_buffer.CanRedo(); }
    bool Modified() const { return m_buffer.Modified(); }
    // Menu 146's items that are enabled, in menu order (Undo, Redo, Cut, Copy,
    // Paste, Clear, SelAll), for a clipboard that offers `offer`.
    std::vector<bool> ContextMenuEnabled(const HexClipboardOffer& offer) const;
    // Runs one of menu 146's commands; false for an unknown number.
    bool OnCommand(unsigned command);

    // --- find and go to -------------------------------------------------------
    // Scrolls so that byte p's row is shown, leaving the caret alone; nothing
    // happens while that row is in view.
    void ScrollIntoView(int64_t p);
    // The caret to byte p (within the data), the selection cleared, the row shown.
    void GoTo(int64_t p);
    // A match of n bytes at p becomes the selection, its row is shown and the
    // caret stands on its first byte in the caret's column (a low digit
    // becomes the high digit).
    void SelectMatch(int64_t p, int64_t n);
    // Where a search for the next match starts: after the caret when the
    // selection starts there (the last match), else at the caret.
    int64_t NextSearchStart() const;

private:
    void OnBytesChanged(const HexChange& change) override;
    void TakeOver();
    bool Refuse(HexEdit result);
    void AfterHistoryStep(const HexChange& change);
    void ExtendSelectionTo(bool add_one);
    // The column the caret stands in is shown (View may have hidden it).
    bool CaretColumnShown() const;
    void KeepTopWithinData();
    void Redraw() { m_observer->OnRedraw(); }
    void CaretChanged() { m_observer->OnCaretChanged(); }

    HexBuffer m_buffer;
    HexViewObserver m_no_observer;
    HexViewObserver* m_observer = &m_no_observer;
    HexClipboard* m_clipboard = nullptr;
    int m_client_width = 0;
    int m_client_height = 0;

    // What the view shows: the top row, the caret and its column, the selection, the columns shown
    // and the page measures.
    int64_t m_top = 0;
    int64_t m_caret = 0;
    int m_caret_mode = kCaretOffset;
    int64_t m_sel_anchor = -1;
    int64_t m_sel_end = -1;
    int32_t m_bytes_per_line = 16;
    int32_t m_page_lines = 1;
    bool m_show_offset = true;
    bool m_show_ascii = true;
    bool m_show_hex = true;
    bool m_keyboard_scroll = false;
    bool m_short_partial = false;
    int m_line_height = 0;
    int m_char_width = 0;
    bool m_layout_dirty = true;
    int m_hex_x = 0;
    int m_ascii_x = 0;
    int m_caret_x = 0;
    int m_caret_y = 0;
    // The drawn caret and the mouse capture.
    bool m_caret_shown = false;
    bool m_caret_wide = false;
    bool m_dragging = false;
};

}  // namespace korvane
