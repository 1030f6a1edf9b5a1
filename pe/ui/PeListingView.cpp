#include "pe/ui/PeListingView.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>

namespace {

// The listing's lines are about this many characters: the horizontal range to begin with.
constexpr int kTypicalLineChars = 72;

}  // namespace

PeListingView::PeListingView(QWidget* parent) : QAbstractScrollArea(parent) {
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    UpdateMetrics();
}

void PeListingView::SetListing(korvane::PeListing listing) {
    m_listing = std::move(listing);
    m_anchor = m_caret = -1;
    UpdateScrollBars();
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    viewport()->update();
}

std::string PeListingView::LineText(std::uint64_t line) const {
    std::string text = m_listing.LineText(line, korvane::LineEnding::Lf);
    if (!text.empty()) text.pop_back();
    return text;
}

std::string PeListingView::AllText() const {
    std::string out;
    m_listing.AppendText(out, korvane::LineEnding::Lf);
    return out;
}

std::int64_t PeListingView::SelectionFirst() const {
    return std::min(m_anchor, m_caret);
}
std::int64_t PeListingView::SelectionLast() const {
    return std::max(m_anchor, m_caret);
}

void PeListingView::SelectLines(std::int64_t anchor, std::int64_t caret) {
    const auto last = static_cast<std::int64_t>(LineCount()) - 1;
    if (last < 0) return;
    m_anchor = std::clamp<std::int64_t>(anchor, 0, last);
    m_caret = std::clamp<std::int64_t>(caret, 0, last);
    viewport()->update();
}

void PeListingView::SelectAll() {
    SelectLines(0, static_cast<std::int64_t>(LineCount()) - 1);
}

std::string PeListingView::SelectedText() const {
    std::string out;
    if (!HasSelection()) return out;
    m_listing.ForEachLine(static_cast<std::uint64_t>(SelectionFirst()),
                          static_cast<std::uint64_t>(SelectionLast() - SelectionFirst() + 1),
                          [&](const korvane::PeListing::Line& line) {
                              korvane::append_pe_line(out, line.insn, line.address,
                                                      korvane::LineEnding::Lf);
                          });
    return out;
}

void PeListingView::Copy() const {
    if (HasSelection()) QApplication::clipboard()->setText(QString::fromStdString(SelectedText()));
}

std::uint64_t PeListingView::FirstVisibleLine() const {
    return static_cast<std::uint64_t>(verticalScrollBar()->value());
}

int PeListingView::VisibleLineCount() const {
    return std::max(1, viewport()->height() / m_line_height);
}

void PeListingView::UpdateMetrics() {
    const QFontMetricsF metrics(font());
    m_line_height = std::max(1, static_cast<int>(std::ceil(metrics.height())));
    m_ascent = static_cast<int>(std::ceil(metrics.ascent()));
    m_tab_width = std::max(1, static_cast<int>(std::round(metrics.averageCharWidth() * 8)));
    m_content_width =
        std::max(m_content_width, static_cast<int>(metrics.averageCharWidth() * kTypicalLineChars));
}

void PeListingView::UpdateScrollBars() {
    const std::uint64_t lines = LineCount();
    const int visible = VisibleLineCount();
    const std::uint64_t max_top = lines > static_cast<std::uint64_t>(visible) ? lines - visible : 0;
    verticalScrollBar()->setRange(0, static_cast<int>(std::min<std::uint64_t>(max_top, INT32_MAX)));
    verticalScrollBar()->setPageStep(visible);
    verticalScrollBar()->setSingleStep(1);
    horizontalScrollBar()->setRange(0, std::max(0, m_content_width - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
}

void PeListingView::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    painter.setFont(font());
    const QPalette& pal = palette();
    painter.fillRect(viewport()->rect(), pal.base());
    const std::uint64_t first = FirstVisibleLine();
    const int rows = viewport()->height() / m_line_height + 1;
    const int x0 = -horizontalScrollBar()->value();
    int painted = 0, widest = m_content_width;
    const QFontMetricsF metrics(font());
    m_listing.ForEachLine(
        first, static_cast<std::uint64_t>(rows), [&](const korvane::PeListing::Line& line) {
            std::string text;
            korvane::append_pe_line(text, line.insn, line.address, korvane::LineEnding::Lf);
            text.pop_back();
            const int y = painted * m_line_height;
            const auto n = static_cast<std::int64_t>(first) + painted;
            const bool selected = HasSelection() && n >= SelectionFirst() && n <= SelectionLast();
            if (selected)
                painter.fillRect(QRect(0, y, viewport()->width(), m_line_height), pal.highlight());
            painter.setPen(selected ? pal.highlightedText().color() : pal.text().color());
            // Tabs advance to the next stop, as in the edit box this window had.
            qreal x = 0;
            std::size_t begin = 0;
            for (;;) {
                const std::size_t tab = text.find('\t', begin);
                const QString piece = QString::fromLatin1(
                    text.data() + begin,
                    static_cast<qsizetype>((tab == std::string::npos ? text.size() : tab) - begin));
                painter.drawText(QPointF(x0 + x, y + m_ascent), piece);
                x += metrics.horizontalAdvance(piece);
                if (tab == std::string::npos) break;
                x = (static_cast<long long>(x / m_tab_width) + 1) * m_tab_width;
                begin = tab + 1;
            }
            widest = std::max(widest, static_cast<int>(x) + m_tab_width);
            ++painted;
        });
    m_painted_lines = painted;
    if (widest > m_content_width) {
        m_content_width = widest;
        UpdateScrollBars();
    }
}

void PeListingView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBars();
}

void PeListingView::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        UpdateMetrics();
        UpdateScrollBars();
    }
}

std::int64_t PeListingView::LineAt(int y) const {
    return static_cast<std::int64_t>(FirstVisibleLine()) + std::max(0, y) / m_line_height;
}

void PeListingView::MoveCaret(std::int64_t line, bool extend) {
    const auto last = static_cast<std::int64_t>(LineCount()) - 1;
    if (last < 0) return;
    line = std::clamp<std::int64_t>(line, 0, last);
    SelectLines(extend && HasSelection() ? m_anchor : line, line);
    const auto top = static_cast<std::int64_t>(FirstVisibleLine());
    const int visible = VisibleLineCount();
    if (line < top)
        verticalScrollBar()->setValue(static_cast<int>(line));
    else if (line >= top + visible)
        verticalScrollBar()->setValue(static_cast<int>(line - visible + 1));
}

void PeListingView::keyPressEvent(QKeyEvent* event) {
    if (event == QKeySequence::Copy ||
        (event->key() == Qt::Key_Insert && event->modifiers() == Qt::ControlModifier)) {
        Copy();
        return;
    }
    if (event == QKeySequence::SelectAll) {
        SelectAll();
        return;
    }
    const bool extend = event->modifiers() & Qt::ShiftModifier;
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    const std::int64_t at =
        HasSelection() ? m_caret : static_cast<std::int64_t>(FirstVisibleLine());
    const int page = std::max(1, VisibleLineCount() - 1);
    switch (event->key()) {
    case Qt::Key_Up: MoveCaret(at - 1, extend); return;
    case Qt::Key_Down: MoveCaret(HasSelection() ? at + 1 : at, extend); return;
    case Qt::Key_PageUp: MoveCaret(at - page, extend); return;
    case Qt::Key_PageDown: MoveCaret(at + page, extend); return;
    case Qt::Key_Home:
        if (ctrl)
            MoveCaret(0, extend);
        else
            horizontalScrollBar()->setValue(0);
        return;
    case Qt::Key_End:
        if (ctrl) MoveCaret(static_cast<std::int64_t>(LineCount()) - 1, extend);
        return;
    default: QAbstractScrollArea::keyPressEvent(event);  // unhandled keys go on to the dialog
    }
}

void PeListingView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mousePressEvent(event);
    setFocus(Qt::MouseFocusReason);
    MoveCaret(LineAt(event->position().toPoint().y()), event->modifiers() & Qt::ShiftModifier);
}

void PeListingView::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() & Qt::LeftButton) MoveCaret(LineAt(event->position().toPoint().y()), true);
}
