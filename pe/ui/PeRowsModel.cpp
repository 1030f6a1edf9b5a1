#include "pe/ui/PeRowsModel.h"

#include <climits>

#include "pe/pe_texts.h"
#include "platform/text_escape.h"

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
    // Names from the file are shown escaped, as the command line prints them.
    const std::string& text = index.column() == 0   ? row.label
                              : index.column() == 1 ? row.value
                                                    : row.detail;
    return QString::fromStdString(korvane::escape_text(text));
}

QVariant PeRowsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= kColumns) return {};
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    if (role != Qt::DisplayRole) return {};
    return QString::fromUtf8(section == 0   ? korvane::pe_texts::kColumnLabel
                             : section == 1 ? korvane::pe_texts::kColumnValue
                                            : korvane::pe_texts::kColumnDetail);
}
