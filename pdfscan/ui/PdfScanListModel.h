// The scan dialog's result list: seven centred columns, newest row on top. Rows are stored in
// arrival order and shown reversed, so putting a batch on top costs only the batch.
// A row's tooltip is the file's whole path and then its keyword counts that are not zero.
// After the seven columns come the decoded keyword counts (twenty, then the streams that could
// not be decoded and those cut at the size bound), which the dialog hides until the user shows
// them.
#pragma once

#include <QAbstractTableModel>
#include <vector>

#include "pdfscan/pdf_folder_walk.h"
#include "pdfscan/pdf_texts.h"

class PdfScanListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit PdfScanListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // Puts rows on top; the last of `rows` (the newest) becomes row 0.
    void AddRowsOnTop(std::vector<korvane::PdfScanRow>&& rows);
    void Clear();
    // The row shown at `row` (0 is the top).
    const korvane::PdfScanRow& Row(int row) const;

    static constexpr int kColumns = static_cast<int>(korvane::kPdfColumnCount);
    static const int kWidths[kColumns];
    static constexpr int kDecodedColumns = static_cast<int>(korvane::kPdfKeywordCount) + 2;
    static constexpr int kAllColumns = kColumns + kDecodedColumns;
    static constexpr int kDecodedWidth = 80;

    // The cell and heading of decoded column `column` (0 is "解码 obj").
    static QString DecodedCell(const korvane::PdfScanRow& r, int column);
    static QString DecodedHeading(int column);

private:
    std::vector<korvane::PdfScanRow> m_rows;  // oldest first
};
