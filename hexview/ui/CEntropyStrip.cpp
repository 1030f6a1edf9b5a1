/*
 * Measures entropy block by block over the whole file and paints it as horizontal bars from top to
 * bottom. Recompute chooses the block size and starts a job whose worker appends to m_values under
 * m_lock, while m_repaint redraws the part finished so far. paintEvent works on a copy from
 * Values, and painting and clicking share OffsetAt, so a click leads to the place drawn there. A
 * hidden strip is only marked stale until showEvent.
 */
#include "hexview/ui/CEntropyStrip.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <memory>

#include "platform/entropy.h"

namespace korvane {

CEntropyStrip::CEntropyStrip(HexPanelHost& host, QWidget* parent)
    : QWidget(parent), m_host(host), m_job(host) {
    setMinimumWidth(12);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    setCursor(Qt::PointingHandCursor);
    m_settle.setSingleShot(true);
    m_settle.setInterval(500);
    connect(&m_settle, &QTimer::timeout, this, &CEntropyStrip::Recompute);
    m_repaint.setInterval(200);
    connect(&m_repaint, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    connect(&m_host, &HexPanelHost::bytesChanged, this, [this] { m_settle.start(); });
    connect(&m_host, &HexPanelHost::fileChanged, this, &CEntropyStrip::Recompute);
}

void CEntropyStrip::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_stale) Recompute();
}

std::vector<double> CEntropyStrip::Values() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_values;
}

void CEntropyStrip::Recompute() {
    m_job.Cancel();
    m_stale = !isVisible();
    if (m_stale) return;
    m_length = m_host.Length();
    // Rounded up so the file fits in kMaxBlocks blocks: 3,000,000 bytes give blocks of 733, while
    // a file of 1 MiB or less stays at 256.
    m_block = std::max(kMinBlock, (m_length + kMaxBlocks - 1) / kMaxBlocks);
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_values.clear();
    }
    update();
    if (m_length <= 0) return;
    auto blocks = std::make_shared<BlockEntropy>(static_cast<std::size_t>(m_block));
    // Called on the worker while blocks are fed and on the GUI thread for the closing `finish`,
    // hence the lock.
    auto add = [this](double v) {
        std::lock_guard<std::mutex> lock(m_lock);
        m_values.push_back(v);
    };
    m_repaint.start();
    m_job.Start(
        0, m_length, [blocks, add](std::span<const std::uint8_t> b) { blocks->feed(b, add); },
        [this, blocks, add](bool) {
            blocks->finish(add);
            m_repaint.stop();
            update();
        });
}

std::int64_t CEntropyStrip::OffsetAt(int y) const {
    if (m_length <= 0 || height() <= 0) return 0;
    const double share = std::clamp(static_cast<double>(y) / height(), 0.0, 1.0);
    // Capped at the last byte: for 1000 bytes in a height of 200, y 50 gives 250 and y 200 gives
    // 999 instead of 1000.
    return std::min<std::int64_t>(static_cast<std::int64_t>(share * static_cast<double>(m_length)),
                                  m_length - 1);
}

void CEntropyStrip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().base());
    const std::vector<double> values = Values();
    if (m_length <= 0 || values.empty()) return;
    const int h = height(), w = width();
    // One pixel row shows the highest value of the blocks it covers: a short hot stretch in a long
    // file must not vanish between rows.
    for (int y = 0; y < h; ++y) {
        // With 131072 bytes, blocks of 256 and a height of 128, row 10 takes blocks 40 to 43. A
        // file with fewer blocks than rows still gets one block per row.
        const std::int64_t from = OffsetAt(y) / m_block;
        const std::int64_t to = std::max(from + 1, OffsetAt(y + 1) / m_block);
        double v = -1;
        for (std::int64_t i = from; i < to && i < static_cast<std::int64_t>(values.size()); ++i)
            v = std::max(v, values[static_cast<std::size_t>(i)]);
        // The worker has not reached these blocks yet, so the row stays blank.
        if (v < 0) continue;
        // Entropy of a byte is at most 8 bits: a value of 6 fills three quarters of the width.
        const double share = v / 8.0;
        // Blue (low) through green to red (high).
        const QColor colour =
            QColor::fromHsvF(static_cast<float>((1.0 - share) * 0.66), 0.9f, 0.95f);
        p.fillRect(0, y, std::max(1, static_cast<int>(share * w)), 1, colour);
    }
}

void CEntropyStrip::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || m_length <= 0) return;
    m_host.ShowOffset(OffsetAt(static_cast<int>(event->position().y())));
}

}  // namespace korvane
