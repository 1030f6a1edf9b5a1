#pragma once
// The hex view's state without any windowing: the bytes it owns, the first
// visible offset, the caret, the selection, the column flags and the results
// of the last layout. The widget (hexview/ui/CHexView) measures the font,
// draws and shows scroll bars; every rule that decides what is shown where
// lives here or in hex_layout.h, so it can be exercised without a display.
//
// Nothing here walks the data: every operation except taking a buffer over
// costs the same for 1 KiB and for 1 GiB.

#include <cstdint>
#include <memory>

#include "platform/file_buffer.h"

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

// A half-open byte range [lo, hi); `active` is false when there is no
// selection. lo == hi with active set is an empty selection that still counts.
struct HexSelection {
  bool active = false;
  int32_t lo = 0;
  int32_t hi = 0;
};

// Where PlaceCaret put the caret, in client pixels.
struct HexCaretPlacement {
  int x = 0;
  int y = 0;
  bool wide = false;     // eight cells (offset column) instead of one
  bool visible = false;  // the point lies inside the client area
};

class HexModel {
 public:
  HexModel() = default;
  HexModel(const HexModel&) = delete;
  HexModel& operator=(const HexModel&) = delete;

  // --- data ---------------------------------------------------------------
  // Takes over a copy of n bytes. A negative n, or a null source with n > 0,
  // takes an empty buffer. The old block is released before the new one is
  // allocated, so a reload never holds two views' worth of memory; when the
  // allocation fails the view is left without data and false is returned.
  bool SetData(const uint8_t* source, int32_t n);
  // Takes ownership of `data` (at least n bytes) without copying. A null
  // block with n > 0 or a negative n is refused (returns false, nothing
  // changes); a null block with n == 0 takes an empty buffer.
  bool AdoptData(std::unique_ptr<uint8_t[]> data, int32_t n);
  // The same for a file's block as the file reader returns it (no copy).
  bool AdoptData(korvane::FileBuffer data, int32_t n);
  // Copies the first min(n, length) bytes out; returns the length.
  int32_t GetData(uint8_t* destination, int32_t n) const;
  int32_t GetLength() const { return m_data ? m_length : 0; }
  // Read-only view of all GetLength() bytes; null while there is no data.
  const uint8_t* Data() const { return m_data.get(); }
  bool HasData() const { return static_cast<bool>(m_data); }
  // The byte at index i, 0 <= i < GetLength().
  uint8_t At(int32_t i) const { return m_data.get()[static_cast<size_t>(i)]; }

  // --- columns, selection -------------------------------------------------
  void SetColumns(bool offset, bool hex, bool ascii);
  void StoreSelection(int32_t anchor, int32_t end) {
    m_sel_anchor = anchor;
    m_sel_end = end;
  }
  // The selection as a range within 0 ... length. An anchor without an end
  // (a Shift press that hit nothing) selects nothing.
  HexSelection Selection() const;
  // 1 when the selection is highlighted in the character column, 2 in the
  // hex column, 0 when nothing is highlighted (no selection, or the caret in
  // the offset column).
  int HighlightColumn() const;

  // --- layout -------------------------------------------------------------
  // Recomputes column positions and page rows from the font's cell size and
  // the client height; does nothing unless the layout is dirty and there is
  // data. Returns true when it computed a layout.
  bool Layout(int char_width, int line_height, int client_height);

  // --- scrolling ----------------------------------------------------------
  // Applies one vertical scroll request to m_top and, unless a key is being
  // handled, moves the caret along. Returns true when m_top changed (the
  // view must be redrawn). The caller then sets the scroll bar position and
  // places the caret.
  bool Scroll(int request, int position);

  // --- caret --------------------------------------------------------------
  // Computes the caret's pixel position for byte p in the current caret
  // mode, stores it in m_caret_x / m_caret_y and says whether that point lies
  // inside a client area of the given size.
  HexCaretPlacement PlaceCaret(int32_t p, int client_width, int client_height);
  // The shape rule used when the caret is re-created at its stored place:
  // wide when it stands at x = 0 and the offset column is shown.
  bool CaretWideAtStoredPlace() const { return m_caret_x == 0 && m_show_offset; }

  // --- members (the view's documented state) ------------------------------
 private:
  korvane::FileBuffer m_data;  // none until data is taken over
  int32_t m_length = 0;

 public:
  int32_t m_top = 0;
  int32_t m_caret = 0;
  int m_caret_mode = kCaretOffset;
  int32_t m_sel_anchor = -1;
  int32_t m_sel_end = -1;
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

 private:
  void TakeOver(korvane::FileBuffer block, int32_t n);
};
