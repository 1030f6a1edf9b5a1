// Grid lines between the cells of a report list, as the list's grid-lines style draws them.
#pragma once

#include <QStyledItemDelegate>

class GridDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};
