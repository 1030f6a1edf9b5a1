// The scan dialog's result list: seven centred columns, newest row on top. Rows are stored in
// arrival order and shown reversed, so putting a batch on top costs only the batch.
// A row's tooltip is the file's whole path and then its keyword counts that are not zero.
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

private:
    std::vector<korvane::PdfScanRow> m_rows;  // oldest first
};
