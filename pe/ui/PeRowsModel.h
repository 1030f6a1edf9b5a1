// The inspector's two-column list: the rows of the selected view, "参数" (label) and "信息"
// (value). Holds the rows themselves, so a view of any length costs one vector.
#pragma once

#include <QAbstractTableModel>
#include <QImage>
#include <vector>

#include "pe/pe_info_row.h"

class PeRowsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // The two columns of the list, and a third for the rows that say more (an import's
    // address table slot).
    static constexpr int kColumns = 3;
    static constexpr int kWidths[kColumns] = {143, 220, 100};  // pixels

    using QAbstractTableModel::QAbstractTableModel;

    // Empties the list, then shows rows in order, row r at position r.
    void SetRows(korvane::PeRows rows);
    const korvane::PeRows& Rows() const { return m_rows; }
    // Pictures shown in the value column of the first rows (a resource view's icons and
    // bitmaps), row r with pictures[r] when that is not null; SetRows clears them.
    void SetPictures(std::vector<QImage> pictures);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    korvane::PeRows m_rows;
    std::vector<QImage> m_pictures;
};
