/*
 * Keeps the scan's rows as a flat, read-only table for the dialog's list. Rows are appended in
 * batches by AddRows and removed only all together by Clear, each announced to the view through
 * Qt's begin and end calls, so both belong on the GUI thread. Text is converted when the view asks
 * for it, and the stored rows keep their raw paths.
 */
#include "yara/ui/YaraResultModel.h"
#include "platform/ui/Translation.h"

#include "platform/text_escape.h"
#include "yara/yara_texts.h"

namespace {

QString Shown(const std::string& text) {
    // Names come from the scanned tree: control and direction characters are shown escaped.
    return QString::fromUtf8(korvane::escape_text(text));
}

}  // namespace

YaraResultModel::YaraResultModel(QObject* parent) : QAbstractTableModel(parent) {}

// A valid parent means the view asks for the children of a row; answering 0 keeps the tree view
// flat.
int YaraResultModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int YaraResultModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(korvane::kYaraColumnCount);
}

QVariant YaraResultModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const korvane::YaraListRow& r = Row(index.row());
    if (role == Qt::ToolTipRole) return Shown(r.path);
    if (role != Qt::DisplayRole) return {};
    switch (index.column()) {
    case 0: return Shown(r.path);
    case 1: return QString::fromUtf8(r.rule);
    case 2: return QString::fromUtf8(r.tags);
    case 3: return QString::fromUtf8(r.string_id);
    case 4: return QString::fromStdString(korvane::offset_text(r));
    default: return {};
    }
}

QVariant YaraResultModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 ||
        section >= static_cast<int>(korvane::kYaraColumnCount))
        return {};
    if (role == Qt::DisplayRole) return UiText(korvane::kYaraColumnHeadings[section]);
    return {};
}

// An empty batch is normal, as a wake can come after its rows were taken, and must return early
// because its range would end before it starts. The last row is inclusive: 3 rows added to 5 are
// announced as 5 to 7.
void YaraResultModel::AddRows(std::vector<korvane::YaraListRow>&& rows) {
    if (rows.empty()) return;
    const int first = rowCount();
    beginInsertRows(QModelIndex(), first, first + static_cast<int>(rows.size()) - 1);
    for (auto& r : rows) m_rows.push_back(std::move(r));
    endInsertRows();
}

void YaraResultModel::Clear() {
    beginResetModel();
    m_rows.clear();
    endResetModel();
}
