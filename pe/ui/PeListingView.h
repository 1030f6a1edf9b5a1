// The PE disassembly window's listing: drawn line by line from the listing's compact records
// (PeListing), never from a text of the whole listing, so a 50 MiB code section opens in the
// memory of its bytes and a few megabytes of records. Read-only: it scrolls with its bars, the
// wheel and the keys, selects whole lines with the mouse and Shift with the movement keys, and
// copies the selected lines (Ctrl+C; Ctrl+A selects every line).
#pragma once

#include <QAbstractScrollArea>
#include <cstdint>
#include <string>

#include "pe/pe_listing.h"

class PeListingView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit PeListingView(QWidget* parent = nullptr);

    // Shows `listing` (a copy of the records; the bytes are shared), scrolled to the top, with
    // no selection.
    void SetListing(korvane::PeListing listing);
    const korvane::PeListing& Listing() const { return m_listing; }

    std::uint64_t LineCount() const { return m_listing.LineCount(); }
    std::string LineText(std::uint64_t line) const;  // without its line end
    // The whole listing, lines ended by "\n" (for tools and checks; the view never builds it).
    std::string AllText() const;

    // Selected lines [first, last], or none.
    bool HasSelection() const { return m_anchor >= 0; }
    std::int64_t SelectionFirst() const;
    std::int64_t SelectionLast() const;
    void SelectLines(std::int64_t anchor, std::int64_t caret);
    void SelectAll();
    std::string SelectedText() const;  // the selected lines, each ended by "\n"
    void Copy() const;

    std::uint64_t FirstVisibleLine() const;
    int VisibleLineCount() const;
    int LastPaintedLineCount() const { return m_painted_lines; }
    int LineHeight() const { return m_line_height; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void UpdateMetrics();
    void UpdateScrollBars();
    std::int64_t LineAt(int y) const;
    void MoveCaret(std::int64_t line, bool extend);

    korvane::PeListing m_listing;
    std::int64_t m_anchor = -1;
    std::int64_t m_caret = -1;
    int m_line_height = 1;
    int m_ascent = 0;
    int m_tab_width = 8;
    int m_content_width = 0;  // pixels: widened as longer lines are drawn
    mutable int m_painted_lines = 0;
};
