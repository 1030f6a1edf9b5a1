/*
 * Feeds a Qt table view with PDF scan results. AddRowsOnTop appends a batch to the vector but
 * announces it to the view as inserted at row 0, and Row maps a displayed row back to its storage
 * index, so the two must keep the same mirror rule. data and headerData split the columns at
 * kColumns: below it they use the row's own texts and fixed headings, from there on they pass the
 * remainder to DecodedCell and DecodedHeading, which share one column layout.
 */
#include "pdfscan/ui/PdfScanListModel.h"

#include <iterator>

#include "platform/text_escape.h"
#include "platform/ui/Translation.h"

const int PdfScanListModel::kWidths[kColumns] = {100, 70, 70, 80, 60, 93, 95};

PdfScanListModel::PdfScanListModel(QObject* parent) : QAbstractTableModel(parent) {}

int PdfScanListModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a cell, and cells of a table have no children, so the count there must be
    // 0.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int PdfScanListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kAllColumns;
}

const korvane::PdfScanRow& PdfScanListModel::Row(int row) const {
    // With 5 rows stored, row 0 gives index 4 and row 4 gives index 0. The row is not checked
    // here, so callers must pass one below rowCount().
    return m_rows[m_rows.size() - 1 - static_cast<std::size_t>(row)];
}

QVariant PdfScanListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    if (role == Qt::TextAlignmentRole) return int(Qt::AlignCenter);
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
    const korvane::PdfScanRow& r = Row(index.row());
    if (role == Qt::ToolTipRole) {
        // The whole path, then the keyword counts that are not zero: why a file may be suspicious.
        std::string tip = korvane::escape_text(r.path.text());
        const std::string counts = korvane::describe_nonzero_keywords(r.keywords);
        if (!counts.empty()) tip += "\n" + counts;
        const std::string decoded = korvane::describe_nonzero_keywords(r.decoded.counts);
        // The decoded counts are added only when they tell something new, not when they read the
        // same as the raw counts.
        if (decoded != counts && !decoded.empty())
            tip += "\n" + UiText(korvane::kDecodedTooltipTitle).toStdString() + "\n" + decoded;
        return QString::fromUtf8(tip);
    }
    // Must come before the array below, which has only kColumns entries.
    if (index.column() >= kColumns) return DecodedCell(r, index.column() - kColumns);
    const std::string* texts[kColumns] = {&r.name, &r.version,    &r.object, &r.stream,
                                          &r.size, &r.javascript, &r.verdict};
    // Names and version bytes come from the files: shown escaped where they are not text. The
    // verdict and "版本未知" are the check's own texts, shown in the chosen language.
    const QString text = QString::fromUtf8(korvane::escape_text(*texts[index.column()]));
    // 1 and 6 are the places of version and verdict in the array above; reordering it means
    // changing these numbers too.
    if (index.column() == 1 || index.column() == 6) return UiText(text.toStdString());
    return text;
}

QString PdfScanListModel::DecodedCell(const korvane::PdfScanRow& r, int column) {
    const korvane::PdfDecodedKeywords& d = r.decoded;
    // Leaves all decoded cells blank, the two stream totals included, so that "not counted" does
    // not look like 0.
    if (!d.counts.counted) return {};
    const int keywords = static_cast<int>(korvane::kPdfKeywordCount);
    if (column < keywords) {
        const auto k = static_cast<std::size_t>(column);
        return QString::fromStdString(
            korvane::format_keyword_cell(d.counts.count[k], d.counts.hexcode[k]));
    }
    return QString::number(column == keywords ? d.streams_failed : d.streams_bombed);
}

QString PdfScanListModel::DecodedHeading(int column) {
    const int keywords = static_cast<int>(korvane::kPdfKeywordCount);
    if (column < keywords) {
        return UiText(korvane::kDecodedColumnPrefix) +
               QString::fromUtf8(korvane::kPdfKeywords[static_cast<std::size_t>(column)]);
    }
    return UiText(column == keywords ? korvane::kDecodeFailedColumn : korvane::kDecodeBombsColumn);
}

QVariant PdfScanListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= kAllColumns) return {};
    if (role == Qt::DisplayRole && section >= kColumns) return DecodedHeading(section - kColumns);
    if (role == Qt::DisplayRole) return UiText(korvane::kPdfColumnHeadings[section]);
    if (role == Qt::TextAlignmentRole) return int(Qt::AlignCenter);
    return {};
}

void PdfScanListModel::AddRowsOnTop(std::vector<korvane::PdfScanRow>&& rows) {
    if (rows.empty()) return;
    // Row's reversal makes the appended batch appear at rows 0 to size - 1: with 3 rows stored and
    // 2 added, the older ones move from 0-2 to 2-4. An empty batch has returned by now, as its
    // last row would be -1.
    beginInsertRows(QModelIndex(), 0, static_cast<int>(rows.size()) - 1);
    m_rows.insert(m_rows.end(), std::make_move_iterator(rows.begin()),
                  std::make_move_iterator(rows.end()));
    endInsertRows();
}

void PdfScanListModel::Clear() {
    beginResetModel();
    m_rows.clear();
    // clear() keeps the capacity; this asks for the memory of a long list back.
    m_rows.shrink_to_fit();
    endResetModel();
}
