#include "hexview/hex_model.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

int32_t clamp_to_int32(int64_t v, int64_t lo, int64_t hi) {
  return static_cast<int32_t>(std::clamp(v, lo, hi));
}

int clamp_to_int(int64_t v) {
  return static_cast<int>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// Floor division: a byte above the first visible row lands on a negative
// row (off screen) instead of being folded into row 0.
int64_t floor_div(int64_t a, int64_t b) {
  int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

}  // namespace

bool HexModel::SetData(const uint8_t* source, int32_t n) {
  if (n < 0 || (source == nullptr && n > 0)) n = 0;
  m_data = korvane::FileBuffer();
  m_length = 0;
  // One spare byte keeps an empty buffer a valid block.
  korvane::FileBuffer block = korvane::FileBuffer::allocate(static_cast<size_t>(n) + 1);
  if (!block) return false;
  if (n > 0) std::memcpy(block.get(), source, static_cast<size_t>(n));
  TakeOver(std::move(block), n);
  return true;
}

bool HexModel::AdoptData(std::unique_ptr<uint8_t[]> data, int32_t n) {
  if (n < 0 || (!data && n > 0)) return false;
  return AdoptData(korvane::FileBuffer::adopt(std::move(data), static_cast<size_t>(n)), n);
}

bool HexModel::AdoptData(korvane::FileBuffer data, int32_t n) {
  if (n < 0 || (!data && n > 0)) return false;
  if (!data) {
    data = korvane::FileBuffer::allocate(0);
    if (!data) return false;
  }
  TakeOver(std::move(data), n);
  return true;
}

void HexModel::TakeOver(korvane::FileBuffer block, int32_t n) {
  m_data = std::move(block);
  m_length = n;
  m_sel_anchor = -1;
  m_sel_end = -1;
  m_caret = 0;
  m_caret_mode = kCaretHigh;
  m_top = 0;
  m_layout_dirty = true;
}

int32_t HexModel::GetData(uint8_t* destination, int32_t n) const {
  const int32_t length = GetLength();
  if (destination != nullptr && n > 0 && length > 0)
    std::memcpy(destination, m_data.get(), static_cast<size_t>(std::min(n, length)));
  return length;
}

void HexModel::SetColumns(bool offset, bool hex, bool ascii) {
  m_show_offset = offset;
  m_show_hex = hex;
  m_show_ascii = ascii;
  m_layout_dirty = true;
}

HexSelection HexModel::Selection() const {
  HexSelection s;
  if (m_sel_anchor < 0 || m_sel_end < 0) return s;
  const int32_t length = GetLength();
  s.active = true;
  s.lo = std::clamp(std::min(m_sel_anchor, m_sel_end), 0, length);
  s.hi = std::clamp(std::max(m_sel_anchor, m_sel_end), 0, length);
  return s;
}

int HexModel::HighlightColumn() const {
  if (!Selection().active) return 0;
  if (m_caret_mode == kCaretChar) return 1;
  if (m_caret_mode == kCaretHigh || m_caret_mode == kCaretLow) return 2;
  return 0;
}

bool HexModel::Layout(int char_width, int line_height, int client_height) {
  if (!m_layout_dirty || !HasData()) return false;
  m_char_width = char_width;
  m_line_height = line_height;
  m_hex_x = m_show_offset ? 9 * char_width : 0;
  m_ascii_x = m_hex_x + (m_show_hex ? 3 * m_bytes_per_line * char_width : 0);
  m_page_lines = line_height > 0 ? std::max(client_height, 0) / line_height : 0;
  m_short_partial = false;
  if (int64_t{m_bytes_per_line} * m_page_lines > m_length) {
    m_page_lines = static_cast<int32_t>((int64_t{m_length} + m_bytes_per_line - 1) / m_bytes_per_line);
    m_short_partial = m_length % m_bytes_per_line != 0;
  }
  m_layout_dirty = false;
  return true;
}

bool HexModel::Scroll(int request, int position) {
  if (!HasData()) return false;
  const int64_t length = m_length;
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
      top = std::clamp<int64_t>(int64_t{position} * line, 0, length);
      break;
    default:  // thumb released and every other request
      break;
  }
  m_top = static_cast<int32_t>(top);
  if (!m_keyboard_scroll) {
    const int64_t caret = int64_t{m_caret} + (top - old_top);
    m_caret = clamp_to_int32(caret, 0, std::max<int64_t>(length - 1, 0));
  }
  return top != old_top;
}

HexCaretPlacement HexModel::PlaceCaret(int32_t p, int client_width, int client_height) {
  const int64_t line = m_bytes_per_line > 0 ? m_bytes_per_line : 1;
  const int64_t rel = int64_t{p} - m_top;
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
  placed.visible = placed.x >= 0 && placed.x < client_width && placed.y >= 0 && placed.y < client_height;
  return placed;
}
