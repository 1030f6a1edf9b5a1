/*
 * Paints a group box by hand: an etched frame that starts half a text line down, then the title
 * over its top edge.
 */
#include "platform/ui/GroupFrame.h"

#include <QPainter>

GroupFrame::GroupFrame(const QString& title, QWidget* parent) : QGroupBox(title, parent) {}

void GroupFrame::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QFontMetrics fm = fontMetrics();
    const int top = fm.height() / 2;
    // drawRect reaches one pixel past the rectangle and the light line is shifted by one more,
    // hence the 2: in a 100-pixel box the lines end at columns 98 and 99.
    const QRect r = rect().adjusted(0, top, -2, -2);

    // Etched line: a dark line with a light one beside it.
    p.setPen(palette().color(QPalette::Mid));
    p.drawRect(r);
    p.setPen(palette().color(QPalette::Light));
    p.drawRect(r.translated(1, 1));

    if (title().isEmpty()) return;
    const int indent = fm.horizontalAdvance(QLatin1Char('0'));
    QRect label(indent, 0, fm.horizontalAdvance(title()) + 4, fm.height());
    // Wipes out the frame behind the title, so it must come after both rectangles.
    p.fillRect(label, palette().color(QPalette::Window));
    p.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    p.drawText(label, Qt::AlignCenter | Qt::TextSingleLine, title());
}
