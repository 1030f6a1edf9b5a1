// The YARA dialog's result list: file, rule, tags, string and offset, one line per string hit
// (or per rule that matched without one, or per file the scan could not do), in arrival order.
#pragma once

#include <QAbstractTableModel>
#include <vector>

#include "yara/yara_dialog.h"

class YaraResultModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit YaraResultModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    void AddRows(std::vector<korvane::YaraListRow>&& rows);
    void Clear();
    const korvane::YaraListRow& Row(int row) const { return m_rows[static_cast<size_t>(row)]; }

private:
    std::vector<korvane::YaraListRow> m_rows;
};
