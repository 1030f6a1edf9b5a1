#pragma once
// A narrow plot of the Shannon entropy along the whole file, top to bottom like the scroll bar
// beside it: each block's value as a bar from the left (0 bits) to the right (8 bits), coloured
// from cool to hot, so packed code, compressed streams and keys stand out. Computed on a worker
// thread; a click scrolls the view to that place.

#include <QTimer>
#include <QWidget>
#include <mutex>
#include <vector>

#include "hexview/ui/BackgroundByteJob.h"
#include "hexview/ui/HexPanelHost.h"

namespace korvane {

class CEntropyStrip : public QWidget {
    Q_OBJECT

public:
    // At most this many blocks along the file; blocks are never smaller than kMinBlock.
    static constexpr std::int64_t kMaxBlocks = 4096;
    static constexpr std::int64_t kMinBlock = 256;

    explicit CEntropyStrip(HexPanelHost& host, QWidget* parent = nullptr);

    QSize sizeHint() const override { return {24, 200}; }
    std::int64_t BlockSize() const { return m_block; }
    std::vector<double> Values() const;
    BackgroundByteJob& Job() { return m_job; }
    // The file offset a point at height y stands for.
    std::int64_t OffsetAt(int y) const;

    // Measures the file again; while hidden it only notes that the values are stale.
    void Recompute();

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    HexPanelHost& m_host;
    BackgroundByteJob m_job;
    QTimer m_settle;
    QTimer m_repaint;
    mutable std::mutex m_lock;
    std::vector<double> m_values;  // filled by the worker as it goes
    std::int64_t m_block = kMinBlock;
    std::int64_t m_length = 0;
    bool m_stale = true;
};

}  // namespace korvane
