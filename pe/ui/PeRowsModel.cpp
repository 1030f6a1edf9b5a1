#include "pe/ui/PeRowsModel.h"

#include <climits>

#include "pe/pe_texts.h"
#include "platform/text_escape.h"
#include "platform/ui/Translation.h"

void PeRowsModel::SetRows(korvane::PeRows rows) {
    beginResetModel();
    m_rows = std::move(rows);
    m_pictures.clear();
    endResetModel();
}

void PeRowsModel::SetPictures(std::vector<QImage> pictures) {
    m_pictures = std::move(pictures);
    if (rowCount() > 0) emit dataChanged(index(0, 1), index(rowCount() - 1, 1));
}

int PeRowsModel::rowCount(const QModelIndex& parent) const {
    // Cells have no children; a count here would make a tree view nest the table under each row.
    if (parent.isValid()) return 0;
    // Qt counts rows in int, so a longer vector is capped instead of wrapping negative.
    return m_rows.size() > static_cast<std::size_t>(INT_MAX) ? INT_MAX
                                                             : static_cast<int>(m_rows.size());
}

int PeRowsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumns;
}

QVariant PeRowsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    if (role == Qt::DecorationRole) {
        const auto r = static_cast<std::size_t>(index.row());
        if (index.column() != 1 || r >= m_pictures.size() || m_pictures[r].isNull()) return {};
        constexpr int kSide = 32;  // pixels: a row's picture at most this wide and high
        const QImage& picture = m_pictures[r];
        return picture.width() > kSide || picture.height() > kSide
                   ? picture.scaled(kSide, kSide, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                   : picture;
    }
    if (role != Qt::DisplayRole) return {};
    const korvane::PeInfoRow& row = m_rows[static_cast<std::size_t>(index.row())];
    // Names from the file are shown escaped, as the command line prints them. Labels and the
    // values of the inspector's own tables ("可执行文件(EXE)") in the chosen language, also where
    // they are put together with numbers ("导入模块总数:3", "0x7000 大小 0x38a").
    const std::string& text = index.column() == 0   ? row.label
                              : index.column() == 1 ? row.value
                                                    : row.detail;
    const QString shown = QString::fromStdString(korvane::escape_field(text));
    return UiMessage(shown);
}

QVariant PeRowsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= kColumns) return {};
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    if (role != Qt::DisplayRole) return {};
    return UiText(section == 0   ? korvane::pe_texts::kColumnLabel
                  : section == 1 ? korvane::pe_texts::kColumnValue
                                 : korvane::pe_texts::kColumnDetail);
}
