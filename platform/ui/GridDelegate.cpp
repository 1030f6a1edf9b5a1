/*
 * Paints a cell as the base delegate does, then draws its right and bottom edges, so that
 * neighbouring cells share a single line.
 */
#include "platform/ui/GridDelegate.h"

#include <QPainter>

void GridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                         const QModelIndex& index) const {
    QStyledItemDelegate::paint(painter, option, index);
    // The painter serves other cells too, so the pen is put back afterwards.
    painter->save();
    painter->setPen(option.palette.color(QPalette::Mid));
    painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
    painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
    painter->restore();
}
