// A read-only view of a text of any length (a listing of millions of lines): it keeps the text
// as UTF-8 bytes with an index of line starts, built once per setText, and draws only the lines
// that are on screen. It scrolls with its bars, the wheel and the keys, selects with the mouse
// and Shift with the movement keys, and copies the selection with Ctrl+C, like a read-only
// multi-line edit box; the dialog layer creates one in the place of such a box.
//
// Lines end at "\n" or "\r\n" (the terminator is not shown). Tabs advance to stops every 8
// average characters of the font (the 32 dialog units of an edit box's default stops), so
// columns laid out with tabs line up. Positions are byte offsets into text(), always at the
// start of a character.
#pragma once

#include <QAbstractScrollArea>
#include <QFont>
#include <QHash>
#include <cstddef>
#include <string>
#include <vector>

namespace korvane {

class LargeTextView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit LargeTextView(QWidget* parent = nullptr);
    ~LargeTextView() override;

    // Takes the text over (no copy when moved in), indexes its lines, empties the selection and
    // scrolls to the top.
    void setText(std::string text);
    const std::string& text() const { return m_text; }
    void clear() { setText(std::string()); }

    std::size_t lineCount() const { return m_line_starts.size(); }
    // Bytes of line i without its terminator.
    std::size_t lineBegin(std::size_t line) const;
    std::size_t lineEnd(std::size_t line) const;
    // The line holding position pos (the last line for pos at the end).
    std::size_t lineOf(std::size_t pos) const;

    // The selection runs between the anchor and the caret, whichever comes first.
    void setSelection(std::size_t anchor, std::size_t caret);
    void selectAll();
    std::size_t anchor() const { return m_anchor; }
    std::size_t caret() const { return m_caret; }
    std::size_t selectionStart() const { return m_anchor < m_caret ? m_anchor : m_caret; }
    std::size_t selectionEnd() const { return m_anchor < m_caret ? m_caret : m_anchor; }
    std::string selectedText() const;
    // Puts the selection on the clipboard as text (nothing happens without a selection).
    void copy() const;

    // The position under a point of the viewport (nearest character boundary).
    std::size_t positionAt(QPoint point) const;
    // Viewport x of the position's left edge, at the current horizontal scroll.
    qreal xOfPosition(std::size_t pos) const;
    int firstVisibleLine() const;
    int visibleLineCount() const;  // whole lines that fit the viewport
    int lineHeight() const { return m_line_height; }
    int tabWidth() const { return m_tab_width; }  // pixels between tab stops
    // Lines drawn by the last paint (for checks that only the visible part is drawn).
    int lastPaintedLineCount() const { return m_painted_lines; }

signals:
    void selectionChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void BuildLineIndex();
    void EstimateContentWidth();
    void UpdateMetrics();
    void UpdateScrollBars();
    qreal Advance(char32_t ch) const;
    // Where the next character starts after ch drawn at x: its advance, or the next tab stop.
    qreal XAfter(qreal x, char32_t ch) const;
    // Width from the line's start to pos (pos within the line), tabs expanded.
    qreal LineWidthTo(std::size_t line, std::size_t pos) const;
    std::size_t PositionInLine(std::size_t line, qreal x) const;
    std::size_t NextPosition(std::size_t pos) const;
    std::size_t PreviousPosition(std::size_t pos) const;
    void MoveCaret(std::size_t pos, bool extend, bool keep_goal = false);
    void EnsureCaretVisible();
    void PaintLine(QPainter& painter, std::size_t line, int y, qreal right) const;

    std::string m_text;
    std::vector<std::size_t> m_line_starts;  // line i begins at m_line_starts[i]
    std::size_t m_longest_line = 0;          // bytes, for the horizontal range
    std::size_t m_anchor = 0;
    std::size_t m_caret = 0;
    qreal m_goal_x = -1;  // column kept by Up/Down/PageUp/PageDown
    bool m_dragging = false;

    QFont m_font;  // the widget's font without kerning, so glyphs sit at summed advances
    int m_line_height = 1;
    int m_ascent = 0;
    int m_tab_width = 8;
    int m_content_width = 0;  // pixels: the horizontal range
    qreal m_ascii_advance[128] = {};
    qreal m_widest_ascii = 1;
    mutable QHash<char32_t, qreal> m_other_advances;
    mutable int m_painted_lines = 0;
};

}  // namespace korvane
