// Showing a find match or a go-to target.
#include <algorithm>

#include "hexview/hex_layout.h"
#include "hexview/hex_model.h"

namespace korvane {

void HexModel::ScrollIntoView(int64_t p) {
    if (!HasData()) return;
    const int64_t line = m_bytes_per_line;
    // The rows the client area shows now, at most a page.
    const int64_t shown = std::max<int64_t>(
        1, std::min<int64_t>(m_page_lines,
                             m_line_height > 0 ? m_client_height / m_line_height : m_page_lines));
    if (p >= m_top && p < m_top + shown * line) return;
    // The row a third of the way down, so some context above it shows.
    const int64_t row = std::max<int64_t>(0, p / line - shown / 3);
    ScrollToRowKeepingCaret(std::min<int64_t>(row, last_top_row(*this)));
    // A thumb row past the last page start still shows p; a row before it may not.
    if (p < m_top) ScrollToRowKeepingCaret(p / line);
}

void HexModel::GoTo(int64_t p) {
    if (!HasData()) return;
    ResetSelection(-1, -1);
    SetCaret(p);
    ScrollIntoView(m_caret);
    PlaceCaret(m_caret);
}

void HexModel::SelectMatch(int64_t p, int64_t n) {
    if (!HasData() || p < 0 || n < 0 || int64_t{p} + n > GetLength()) return;
    if (m_caret_mode == kCaretLow) m_caret_mode = kCaretHigh;
    SetCaret(p);
    ScrollIntoView(p);
    PlaceCaret(m_caret);
    ResetSelection(p, p + n);
}

int64_t HexModel::NextSearchStart() const {
    const HexSelection s = Selection();
    return s.active && s.lo == m_caret && s.hi > s.lo ? m_caret + 1 : m_caret;
}

}  // namespace korvane
