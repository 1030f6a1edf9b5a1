#include "hexview/ui/CHexHeader.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>

#include "hexview/hex_layout.h"
#include "hexview/ui/CHexView.h"

namespace korvane {

CHexHeader::CHexHeader(CHexView& view, QWidget* parent)
    : QWidget(parent), m_view(view), m_port(view.viewport()) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The view repaints its rows after every change of layout, columns or palette.
    m_port->installEventFilter(this);
}

void CHexHeader::SetLabels(const QString& offset, const QString& chars) {
    m_offset = offset;
    m_chars = chars;
    update();
}

QVector<CHexHeader::Label> CHexHeader::Labels() const {
    QVector<Label> labels;
    if (!m_port) return labels;
    const HexModel& m = m_view.Model();
    // The columns are laid out once there are bytes to show; before that no cell has a place.
    if (!m.HasData()) return labels;
    const int cw = m.CharWidth();
    const int dx = m_port->mapTo(window(), QPoint(0, 0)).x() - mapTo(window(), QPoint(0, 0)).x();
    if (m.ShowOffset()) labels.push_back({m_offset, dx, kHexOffsetChars * cw});
    if (m.ShowHex())
        for (int i = 0; i < m.BytesPerLine(); ++i)
            labels.push_back(
                {QString::number(i, 16).toUpper(), dx + m.HexX() + 3 * i * cw, 2 * cw});
    if (m.ShowAscii()) labels.push_back({m_chars, dx + m.AsciiX(), m.BytesPerLine() * cw});
    return labels;
}

void CHexHeader::paintEvent(QPaintEvent*) {
    if (!m_port) return;  // the view is gone
    QPainter painter(this);
    painter.setFont(m_view.ViewFont());
    // Greyed like the headings of a dialog, in the window's palette (a dark theme's too).
    painter.setPen(palette().color(QPalette::Disabled, QPalette::WindowText));
    const QFontMetrics metrics(m_view.ViewFont(), this);
    const int baseline = height() - metrics.descent() - 1;
    for (const Label& label : Labels()) {
        const int text_width = metrics.horizontalAdvance(label.text);
        // A column number is centred over its byte's digits; the names start at their column.
        const int x = text_width < label.width && label.text.size() <= 2
                          ? label.x + (label.width - text_width) / 2
                          : label.x;
        painter.drawText(QPoint(x, baseline), label.text);
    }
}

bool CHexHeader::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_port && event->type() == QEvent::Paint) update();
    return QWidget::eventFilter(watched, event);
}

}  // namespace korvane
