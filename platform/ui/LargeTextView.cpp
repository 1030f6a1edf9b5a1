/*
 * Shows a UTF-8 text kept as one byte string and lets the user select and copy from it. setText
 * stores the text and BuildLineIndex records where its lines start; positions are byte offsets
 * into that string. Painting, hit tests and caret placement all add up character widths from the
 * start of a line through XAfter, so they agree on where a character stands. Cursor keys, clicks
 * and drags end in MoveCaret, which sets anchor and caret, scrolls and repaints. UpdateMetrics has
 * to run before anything that divides by the line height or estimates widths.
 */
#include "platform/ui/LargeTextView.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstring>

#include "platform/ui/DialogFont.h"

namespace korvane {
namespace {

constexpr int kMargin = 2;  // pixels left of the text, as an edit box keeps
constexpr int kTabColumns = 8;
// Longest line, in bytes, that paintEvent measures to its end; beyond this every repaint would
// walk the whole of a huge line.
constexpr std::size_t kMeasuredLineBytes = 4096;
constexpr char32_t kReplacement = 0xFFFD;

// One character of UTF-8 at text[pos] (pos < end): its code point and length. A malformed or
// cut sequence counts as one byte shown as U+FFFD, so every byte belongs to exactly one step.
std::size_t DecodeAt(const std::string& text, std::size_t pos, std::size_t end, char32_t& ch) {
    const auto b0 = static_cast<unsigned char>(text[pos]);
    if (b0 < 0x80) {
        ch = b0;
        return 1;
    }
    std::size_t len = 0;
    char32_t cp = 0;
    // Lead bytes 0xC0 and 0xC1 could only start overlong forms, so they fall to the replacement
    // branch, as do stray continuation bytes and anything above 0xF4.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2;
        cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3;
        cp = b0 & 0x0F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4;
        cp = b0 & 0x07;
    } else {
        ch = kReplacement;
        return 1;
    }
    if (end - pos < len) {
        ch = kReplacement;
        return 1;
    }
    for (std::size_t i = 1; i < len; ++i) {
        const auto b = static_cast<unsigned char>(text[pos + i]);
        // Only the lead byte is given up, and the bytes after it are decoded afresh. E4 B8 41
        // gives U+FFFD for E4, U+FFFD for B8, then 'A'.
        if ((b & 0xC0) != 0x80) {
            ch = kReplacement;
            return 1;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    // Two-byte forms need no test here: with a lead of at least 0xC2 they start at 0x80. Surrogate
    // values are refused below because they are no characters of their own in UTF-8.
    const bool overlong = (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000);
    if (overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ch = kReplacement;
        return 1;
    }
    ch = cp;
    return len;
}

// The stop strictly after x, so a tab always has some width: with stops every 56 pixels, x = 50
// goes to 56 and x = 56 goes to 112.
qreal NextTabStop(qreal x, int tab_width) {
    const auto stops = static_cast<long long>(x / tab_width) + 1;
    return static_cast<qreal>(stops * tab_width);
}

void AppendCodePoint(QString& out, char32_t ch) {
    if (ch < 0x10000) {
        out.append(QChar(static_cast<char16_t>(ch)));
    } else {
        // QString holds UTF-16, so a code point above 0xFFFF becomes a surrogate pair: U+1F600
        // gives v = 0xF600, then 0xD83D and 0xDE00.
        const char32_t v = ch - 0x10000;
        out.append(QChar(static_cast<char16_t>(0xD800 + (v >> 10))));
        out.append(QChar(static_cast<char16_t>(0xDC00 + (v & 0x3FF))));
    }
}

}  // namespace

LargeTextView::LargeTextView(QWidget* parent) : QAbstractScrollArea(parent) {
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setAutoFillBackground(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Metrics come first: BuildLineIndex ends by setting the scroll bars, which needs the line
    // height and the character widths.
    UpdateMetrics();
    BuildLineIndex();
}

LargeTextView::~LargeTextView() = default;

void LargeTextView::setText(std::string text) {
    m_text = std::move(text);
    // The old offsets may lie past the end of the new text, so they are reset before anything uses
    // them. A goal of -1 means that no column is remembered for vertical moves.
    m_anchor = m_caret = 0;
    m_goal_x = -1;
    m_dragging = false;
    BuildLineIndex();
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    viewport()->update();
    emit selectionChanged();
}

void LargeTextView::BuildLineIndex() {
    // Two passes over the bytes (count, then record) so the index is allocated once and exactly.
    const char* begin = m_text.data();
    const char* end = begin + m_text.size();
    const std::size_t breaks = static_cast<std::size_t>(std::count(begin, end, '\n'));
    // Asks to give back the previous index first; reserve alone never shrinks, so a short text
    // would hold on to the memory of a long one.
    m_line_starts.clear();
    m_line_starts.shrink_to_fit();
    m_line_starts.reserve(breaks + 1);
    // The first line starts at 0 even in an empty text, so there is always at least one line.
    // lineOf and the clamps to the last line rely on this.
    m_line_starts.push_back(0);
    m_longest_line = 0;
    const char* line = begin;
    for (const char* p = begin; p < end;) {
        const void* hit = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
        if (!hit) break;
        const char* nl = static_cast<const char*>(hit);
        m_longest_line = std::max(m_longest_line, static_cast<std::size_t>(nl - line));
        p = nl + 1;
        line = p;
        m_line_starts.push_back(static_cast<std::size_t>(p - begin));
    }
    // The last line has no '\n' to find, so it is counted here. For "a\nbcd" the starts are 0 and
    // 2 and the longest line is 3 bytes.
    m_longest_line = std::max(m_longest_line, static_cast<std::size_t>(end - line));
    EstimateContentWidth();
}

void LargeTextView::EstimateContentWidth() {
    // No character is wider than the widest ASCII one per byte of its UTF-8 form: the longest
    // line's bytes give the width without measuring every line. Tabs can add more; a line drawn
    // wider than this widens the range when it is painted.
    const auto per_byte = static_cast<std::size_t>(std::ceil(m_widest_ascii));
    const std::size_t bound = (m_longest_line + kTabColumns) * per_byte;
    // The cap keeps the sum within an int for enormous lines. With a longest line of 100 bytes and
    // 9 pixels per byte the width is 108 * 9 + 4 = 976.
    m_content_width = kMargin * 2 + static_cast<int>(std::min<std::size_t>(bound, 1u << 30));
    UpdateScrollBars();
}

std::size_t LargeTextView::lineBegin(std::size_t line) const {
    return m_line_starts[line];
}

std::size_t LargeTextView::lineEnd(std::size_t line) const {
    if (line + 1 >= m_line_starts.size()) return m_text.size();
    std::size_t end = m_line_starts[line + 1] - 1;  // the '\n'
    // The first test keeps the look-back inside this line when the line is empty.
    if (end > m_line_starts[line] && m_text[end - 1] == '\r') --end;
    return end;
}

std::size_t LargeTextView::lineOf(std::size_t pos) const {
    const auto it = std::upper_bound(m_line_starts.begin(), m_line_starts.end(), pos);
    return static_cast<std::size_t>(it - m_line_starts.begin()) - 1;
}

void LargeTextView::UpdateMetrics() {
    m_font = font();
    // Widths are added up character by character, while runs are drawn as whole strings; kerning
    // would shift the drawn letters away from the computed positions.
    m_font.setKerning(false);
    const QFontMetricsF fm(m_font);
    // At least 1, because the row calculations divide by it.
    m_line_height = std::max(1, static_cast<int>(std::ceil(fm.height())));
    m_ascent = static_cast<int>(std::ceil(fm.ascent()));
    m_widest_ascii = 1;
    for (int c = 0; c < 128; ++c) {
        m_ascii_advance[c] = fm.horizontalAdvance(QChar(c));
        m_widest_ascii = std::max(m_widest_ascii, m_ascii_advance[c]);
    }
    // The cached widths belong to the previous font.
    m_other_advances.clear();
    m_tab_width = std::max(1, kTabColumns * BaseUnitsOf(m_font).char_width);
}

// A tab's width depends on where it starts, so x has to be measured from the start of the line,
// never from the middle of it.
qreal LargeTextView::XAfter(qreal x, char32_t ch) const {
    return ch == '\t' ? NextTabStop(x, m_tab_width) : x + Advance(ch);
}

qreal LargeTextView::Advance(char32_t ch) const {
    if (ch < 128) return m_ascii_advance[ch];
    // Characters beyond ASCII are measured on first use and remembered, so a long text in another
    // script costs one measurement per distinct character.
    auto it = m_other_advances.constFind(ch);
    if (it != m_other_advances.constEnd()) return *it;
    QString s;
    AppendCodePoint(s, ch);
    const qreal w = QFontMetricsF(m_font).horizontalAdvance(s);
    m_other_advances.insert(ch, w);
    return w;
}

void LargeTextView::UpdateScrollBars() {
    const int page = visibleLineCount();
    const std::size_t lines = m_line_starts.size();
    // The scroll value is a line number, and its maximum puts the last line on the bottom row: 100
    // lines with 30 rows give 70. A text that fits gives 0.
    const std::size_t max_first = lines > static_cast<std::size_t>(page) ? lines - page : 0;
    QScrollBar* v = verticalScrollBar();
    v->setRange(0, static_cast<int>(std::min<std::size_t>(max_first, INT_MAX)));
    v->setPageStep(std::max(1, page));
    v->setSingleStep(1);
    QScrollBar* h = horizontalScrollBar();
    const int width = viewport()->width();
    h->setRange(0, std::max(0, m_content_width - width));
    h->setPageStep(std::max(1, width));
    h->setSingleStep(std::max(1, static_cast<int>(m_ascii_advance['x'])));
}

int LargeTextView::firstVisibleLine() const {
    return verticalScrollBar()->value();
}

int LargeTextView::visibleLineCount() const {
    // Counts whole rows only, and at least one, so that paging still moves in a very low window.
    return std::max(1, viewport()->height() / m_line_height);
}

// Width from the line's start to pos, without the margin or the scroll offset. The cost grows with
// the distance, as each character before pos is decoded.
qreal LargeTextView::LineWidthTo(std::size_t line, std::size_t pos) const {
    const std::size_t line_end = lineEnd(line);
    const std::size_t end = std::min(pos, line_end);
    qreal x = 0;
    for (std::size_t p = lineBegin(line); p < end;) {
        char32_t ch;
        // Decoding is bounded by the line's end and not by pos; otherwise a pos inside a character
        // would make it look cut and change its width.
        p += DecodeAt(m_text, p, line_end, ch);
        x = XAfter(x, ch);
    }
    return x;
}

std::size_t LargeTextView::PositionInLine(std::size_t line, qreal x) const {
    const std::size_t end = lineEnd(line);
    qreal at = 0;
    for (std::size_t p = lineBegin(line); p < end;) {
        char32_t ch;
        const std::size_t len = DecodeAt(m_text, p, end, ch);
        const qreal next = XAfter(at, ch);
        // The nearer edge of the character wins: for one spanning 10 to 18, x = 13 gives the
        // position before it and x = 14 goes on to the one after. An x past the text gives the
        // line's end.
        if (x < (at + next) / 2) return p;
        at = next;
        p += len;
    }
    return end;
}

std::size_t LargeTextView::positionAt(QPoint point) const {
    // Division truncates toward zero, which would put y = -1 on row 0. This form rounds down: with
    // 16-pixel rows, -1 to -16 give row -1 and -17 gives row -2. A drag above the view thus
    // reaches the line before the first visible one.
    const long long row =
        point.y() < 0 ? -1 - (-1 - point.y()) / m_line_height : point.y() / m_line_height;
    long long line = firstVisibleLine() + row;
    line = std::clamp<long long>(line, 0, static_cast<long long>(m_line_starts.size()) - 1);
    const qreal x = point.x() - kMargin + horizontalScrollBar()->value();
    return PositionInLine(static_cast<std::size_t>(line), x);
}

// In viewport coordinates, so it is negative for a position scrolled off to the left.
qreal LargeTextView::xOfPosition(std::size_t pos) const {
    return kMargin - horizontalScrollBar()->value() + LineWidthTo(lineOf(pos), pos);
}

std::size_t LargeTextView::NextPosition(std::size_t pos) const {
    if (pos >= m_text.size()) return m_text.size();
    const std::size_t line = lineOf(pos);
    // At the end of a line one step crosses the whole line break, so the caret does not stop
    // between '\r' and '\n'.
    if (pos >= lineEnd(line))
        return line + 1 < m_line_starts.size() ? m_line_starts[line + 1] : m_text.size();
    char32_t ch;
    return pos + DecodeAt(m_text, pos, lineEnd(line), ch);
}

std::size_t LargeTextView::PreviousPosition(std::size_t pos) const {
    if (pos == 0) return 0;
    const std::size_t line = lineOf(pos);
    // Here pos is above 0, so a line before this one exists. Going to its end skips "\r\n" in one
    // step, matching NextPosition.
    if (pos == lineBegin(line)) return lineEnd(line - 1);
    // The start of the character that ends at pos: walk forward from a nearby character start.
    // A byte four back that is still a continuation byte cannot belong to the character ending at
    // pos (sequences are at most four long), and the forward walk steps over it byte by byte.
    const std::size_t begin = lineBegin(line);
    // For a two-byte character at 1 and 2 with pos 3, p starts at 2, sees a continuation byte and
    // backs up to 1; decoding from there lands on 3, and 1 is returned.
    std::size_t p = pos - 1;
    while (p > begin && pos - p < 4 && (static_cast<unsigned char>(m_text[p]) & 0xC0) == 0x80) --p;
    std::size_t previous = p;
    while (p < pos) {
        previous = p;
        char32_t ch;
        p += DecodeAt(m_text, p, lineEnd(line), ch);
    }
    return previous;
}

// Offsets past the text are pulled back to its end. The anchor may lie after the caret, and the
// view does not scroll.
void LargeTextView::setSelection(std::size_t anchor, std::size_t caret) {
    m_anchor = std::min(anchor, m_text.size());
    m_caret = std::min(caret, m_text.size());
    viewport()->update();
    emit selectionChanged();
}

void LargeTextView::selectAll() {
    setSelection(0, m_text.size());
}

std::string LargeTextView::selectedText() const {
    return m_text.substr(selectionStart(), selectionEnd() - selectionStart());
}

void LargeTextView::copy() const {
    // With nothing selected the clipboard keeps what it had.
    if (selectionStart() == selectionEnd()) return;
    QApplication::clipboard()->setText(
        QString::fromUtf8(m_text.data() + selectionStart(),
                          static_cast<qsizetype>(selectionEnd() - selectionStart())));
}

// Without extend the anchor follows the caret and the selection collapses; with it the anchor
// stays and the selection grows or shrinks. Moves other than vertical ones drop the remembered
// column.
void LargeTextView::MoveCaret(std::size_t pos, bool extend, bool keep_goal) {
    m_caret = std::min(pos, m_text.size());
    if (!extend) m_anchor = m_caret;
    if (!keep_goal) m_goal_x = -1;
    EnsureCaretVisible();
    viewport()->update();
    emit selectionChanged();
}

void LargeTextView::EnsureCaretVisible() {
    const auto line = static_cast<long long>(lineOf(m_caret));
    QScrollBar* v = verticalScrollBar();
    const int page = visibleLineCount();
    if (line < v->value())
        v->setValue(static_cast<int>(line));
    else if (line >= v->value() + page)
        v->setValue(static_cast<int>(line - page + 1));

    QScrollBar* h = horizontalScrollBar();
    const qreal x = LineWidthTo(static_cast<std::size_t>(line), m_caret);
    const int width = viewport()->width() - 2 * kMargin;
    // The range must be widened before the scroll below, because a scroll bar clamps its value to
    // its range. This matters for lines wider than the estimate, such as ones with many tabs.
    if (x + 2 * kMargin > m_content_width) {
        m_content_width = static_cast<int>(x) + 4 * kMargin;
        UpdateScrollBars();
    }
    if (x < h->value())
        h->setValue(static_cast<int>(x));
    else if (x > h->value() + width)
        h->setValue(static_cast<int>(x) - width);
}

void LargeTextView::keyPressEvent(QKeyEvent* event) {
    if (event == QKeySequence::Copy ||
        (event->key() == Qt::Key_Insert && event->modifiers() == Qt::ControlModifier)) {
        copy();
        return;
    }
    if (event == QKeySequence::SelectAll) {
        selectAll();
        return;
    }
    const bool extend = event->modifiers() & Qt::ShiftModifier;
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    const std::size_t line = lineOf(m_caret);
    const std::size_t last_line = m_line_starts.size() - 1;
    // The first vertical move remembers the caret's x and the following ones aim for it again, so
    // passing through a short line does not lose the column.
    auto vertical = [&](long long delta) {
        if (m_goal_x < 0) m_goal_x = LineWidthTo(line, m_caret);
        const long long target = std::clamp<long long>(static_cast<long long>(line) + delta, 0,
                                                       static_cast<long long>(last_line));
        MoveCaret(PositionInLine(static_cast<std::size_t>(target), m_goal_x), extend, true);
    };
    switch (event->key()) {
    case Qt::Key_Left: MoveCaret(PreviousPosition(m_caret), extend); return;
    case Qt::Key_Right: MoveCaret(NextPosition(m_caret), extend); return;
    case Qt::Key_Up: vertical(-1); return;
    case Qt::Key_Down: vertical(1); return;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
        // One row less than a page, so a line of the old view stays in sight: 30 rows move by 29.
        const int page = std::max(1, visibleLineCount() - 1);
        const int sign = event->key() == Qt::Key_PageUp ? -1 : 1;
        // View and caret move by the same number of lines, so the caret keeps its row on the
        // screen except near the ends of the text, where both are clamped.
        verticalScrollBar()->setValue(verticalScrollBar()->value() + sign * page);
        vertical(static_cast<long long>(sign) * page);
        return;
    }
    case Qt::Key_Home: MoveCaret(ctrl ? 0 : lineBegin(line), extend); return;
    case Qt::Key_End: MoveCaret(ctrl ? m_text.size() : lineEnd(line), extend); return;
    default: QAbstractScrollArea::keyPressEvent(event);  // unhandled keys go on to the dialog
    }
}

void LargeTextView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    m_dragging = true;
    // With Shift the anchor stays, so the click extends the selection; otherwise both ends go to
    // the clicked position, ready for a drag.
    MoveCaret(positionAt(event->position().toPoint()), event->modifiers() & Qt::ShiftModifier);
}

void LargeTextView::mouseMoveEvent(QMouseEvent* event) {
    // A move without the left button held ends the drag, even if its release did not arrive here.
    if (!m_dragging || !(event->buttons() & Qt::LeftButton)) {
        m_dragging = false;
        return;
    }
    // Dragging past the top or bottom edge scrolls a line per move, as an edit box does.
    MoveCaret(positionAt(event->position().toPoint()), true);
}

void LargeTextView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) m_dragging = false;
    event->accept();
}

void LargeTextView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // A double click selects the word (letters, digits, '_') under the pointer.
    const std::size_t pos = positionAt(event->position().toPoint());
    const std::size_t line = lineOf(pos);
    auto word = [&](std::size_t p) {
        const auto c = static_cast<unsigned char>(m_text[p]);
        // Bytes from 0x80 up count as word characters too, so the selection's ends cannot fall
        // inside a multi-byte character, and a run of non-ASCII text is taken whole.
        return std::isalnum(c) || c == '_' || c >= 0x80;
    };
    // Growing both ways matters when the pointer is on the right half of a word's last letter: pos
    // is then just after the word, and only the backward walk finds it.
    std::size_t b = pos, e = pos;
    while (b > lineBegin(line) && word(b - 1)) --b;
    while (e < lineEnd(line) && word(e)) ++e;
    // Keeps a small movement before the release from replacing the word with a dragged selection.
    m_dragging = false;
    setSelection(b, e);
}

void LargeTextView::focusInEvent(QFocusEvent* event) {
    // The caret is painted only while the view has focus, so gaining or losing focus needs a
    // repaint.
    viewport()->update();
    QAbstractScrollArea::focusInEvent(event);
}

void LargeTextView::focusOutEvent(QFocusEvent* event) {
    viewport()->update();
    QAbstractScrollArea::focusOutEvent(event);
}

void LargeTextView::scrollContentsBy(int, int) {
    // Nothing is shifted on the screen: painting reads both scroll bars, so a full repaint shows
    // the new place.
    viewport()->update();
}

void LargeTextView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // The number of rows and the visible width have changed, and with them the scroll ranges and
    // page steps.
    UpdateScrollBars();
}

void LargeTextView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) {
        // The new metrics must be in place before the width estimate, which multiplies by them and
        // then resets the scroll bars.
        UpdateMetrics();
        EstimateContentWidth();
        viewport()->update();
    }
    QAbstractScrollArea::changeEvent(event);
}

void LargeTextView::PaintLine(QPainter& painter, std::size_t line, int y, qreal right) const {
    const std::size_t begin = lineBegin(line);
    const std::size_t end = lineEnd(line);
    const std::size_t sel_b = selectionStart(), sel_e = selectionEnd();
    const qreal origin = kMargin - horizontalScrollBar()->value();
    const QPalette& pal = palette();

    // Runs of characters between tabs and selection edges are drawn with one call each; the
    // characters left of the viewport are skipped and the walk stops at its right edge.
    QString run;
    qreal run_x = 0;
    bool run_selected = false;
    // Draws the collected run, if there is one, and empties it; run_end serves as the right edge
    // of the highlight.
    auto flush = [&](qreal run_end) {
        if (run.isEmpty()) return;
        if (run_selected) {
            painter.fillRect(QRectF(run_x, y, run_end - run_x, m_line_height), pal.highlight());
            painter.setPen(pal.color(QPalette::HighlightedText));
        } else {
            painter.setPen(pal.color(QPalette::Text));
        }
        painter.drawText(QPointF(run_x, y + m_ascent), run);
        run.clear();
    };
    qreal x = 0;
    for (std::size_t p = begin; p < end;) {
        char32_t ch;
        const std::size_t len = DecodeAt(m_text, p, end, ch);
        // The selection is half-open: the byte at its end is not part of it.
        const bool selected = p >= sel_b && p < sel_e;
        const qreal next = XAfter(x, ch);
        const qreal left = origin + x;
        if (left > right) break;
        if (origin + next >= 0) {
            // The run so far has to be drawn before a tab or a change of selection state, while
            // run_selected still describes it.
            if (ch == '\t' || selected != run_selected) flush(left);
            if (ch == '\t') {
                if (selected)
                    painter.fillRect(QRectF(left, y, next - x, m_line_height), pal.highlight());
            } else {
                if (run.isEmpty()) {
                    run_x = left;
                    run_selected = selected;
                }
                AppendCodePoint(run, ch);
            }
        }
        // x advances for skipped characters too, since later positions and tab stops build on it.
        x = next;
        p += len;
    }
    flush(origin + x);
    // A selected line break shows as a narrow block after the line, so a selected empty line is
    // visible.
    if (end < m_text.size() && end >= sel_b && end < sel_e)
        painter.fillRect(QRectF(origin + x, y, m_ascii_advance[' '], m_line_height),
                         pal.highlight());

    if (hasFocus() && m_caret >= begin && m_caret <= end && lineOf(m_caret) == line) {
        const qreal cx = origin + LineWidthTo(line, m_caret);
        painter.fillRect(QRectF(cx, y, 1, m_line_height), pal.color(QPalette::Text));
    }
}

void LargeTextView::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), palette().base());
    painter.setFont(m_font);
    const std::size_t first = static_cast<std::size_t>(firstVisibleLine());
    // One more than the whole rows, for the part of a row at the bottom: 100 pixels with 16-pixel
    // lines give 6 + 1 = 7.
    const int rows = viewport()->height() / m_line_height + 1;
    const qreal right = viewport()->width();
    int painted = 0;
    qreal widest = 0;
    for (int r = 0; r < rows; ++r) {
        const std::size_t line = first + static_cast<std::size_t>(r);
        if (line >= m_line_starts.size()) break;
        PaintLine(painter, line, r * m_line_height, right);
        ++painted;
        // Lines of ordinary length are measured whole; a wider one than estimated (many tabs)
        // widens the horizontal range so that its end can be scrolled to.
        if (lineEnd(line) - lineBegin(line) <= kMeasuredLineBytes)
            widest = std::max(widest, LineWidthTo(line, lineEnd(line)));
    }
    m_painted_lines = painted;
    // The width only grows here, and to at least what was measured, so the repaint that follows
    // finds the test false for the same lines and does not widen again.
    if (widest + 2 * kMargin > m_content_width) {
        m_content_width = static_cast<int>(std::ceil(widest)) + 2 * kMargin;
        UpdateScrollBars();
    }
}

}  // namespace korvane
