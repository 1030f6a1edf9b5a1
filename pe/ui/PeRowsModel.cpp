#include "pe/ui/PeRowsModel.h"

#include <climits>

#include "pe/pe_texts.h"
#include "platform/ui/Translation.h"

void PeRowsModel::SetRows(korvane::PeRows rows) {
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

int PeRowsModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    return m_rows.size() > static_cast<std::size_t>(INT_MAX) ? INT_MAX
                                                             : static_cast<int>(m_rows.size());
}

int PeRowsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumns;
}

QVariant PeRowsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    if (role != Qt::DisplayRole) return {};
    const korvane::PeInfoRow& row = m_rows[static_cast<std::size_t>(index.row())];
    // Labels and the values of the inspector's own tables ("可执行文件(EXE)") in the chosen
    // language; values from the file are no table's texts and stay as they are.
    // Labels may carry a number after their text ("导入模块总数:3").
    if (index.column() == 0) return UiMessage(QString::fromStdString(row.label));
    return UiText(row.value);
}

QVariant PeRowsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= kColumns) return {};
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    if (role != Qt::DisplayRole) return {};
    return UiText(section == 0 ? korvane::pe_texts::kColumnLabel : korvane::pe_texts::kColumnValue);
}
