#pragma once
// Byte statistics of the selection (or of the whole file when nothing is selected): a histogram of
// the 256 byte values, the entropy, and the MD5, SHA-1, SHA-256 and CRC32 of those bytes, worked
// out on a worker thread.

#include <QLabel>
#include <QTimer>
#include <QWidget>
#include <array>

#include "hexview/ui/BackgroundByteJob.h"
#include "hexview/ui/HexPanelHost.h"
#include "platform/digest.h"
#include "platform/entropy.h"

namespace korvane {

class ByteHistogramView : public QWidget {
public:
    using QWidget::QWidget;
    void SetCounts(const ByteCounts& counts);
    const ByteCounts& Counts() const { return m_counts; }
    QSize sizeHint() const override { return {256, 80}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ByteCounts m_counts{};
};

class CByteStatsPanel : public QWidget {
    Q_OBJECT

public:
    explicit CByteStatsPanel(HexPanelHost& host, QWidget* parent = nullptr);

    ByteHistogramView* Histogram() const { return m_histogram; }
    QLabel* Summary() const { return m_summary; }
    // "MD5", "SHA-1", "SHA-256", "CRC32" in that order; selectable text.
    QLabel* DigestLabel(int i) const { return m_digests[static_cast<std::size_t>(i)]; }
    BackgroundByteJob& Job() { return m_job; }

    // Works the figures out again; while hidden it only notes that they are stale.
    void Recompute();

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool m_stale = true;
    HexPanelHost& m_host;
    BackgroundByteJob m_job;
    QTimer m_settle;
    ByteHistogramView* m_histogram;
    QLabel* m_summary;
    std::array<QLabel*, 4> m_digests{};
};

}  // namespace korvane
