/*
 * Shows a histogram, the entropy and four digests for the selection or the whole file. Host
 * signals restart a settle timer, and its timeout calls Recompute, which cancels the running pass,
 * picks the range and starts a new one. The worker gathers counts and digests in a shared Work
 * object, and the finishing call on the GUI thread puts them into the labels and the histogram.
 * While the panel is hidden m_stale is set instead, and showEvent catches up.
 */
#include "hexview/ui/CByteStatsPanel.h"
#include "platform/ui/Translation.h"

#include <QFormLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

#include "hexview/hex_panel_texts.h"

namespace korvane {

void ByteHistogramView::SetCounts(const ByteCounts& counts) {
    m_counts = counts;
    update();
}

void ByteHistogramView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().base());
    const std::uint64_t most = *std::max_element(m_counts.begin(), m_counts.end());
    // Nothing counted yet or an empty range: only the background is painted, and the division by
    // `most` below is avoided.
    if (most == 0) return;
    const double column = static_cast<double>(width()) / 256.0;
    for (int v = 0; v < 256; ++v) {
        const std::uint64_t c = m_counts[static_cast<std::size_t>(v)];
        if (c == 0) continue;
        // Heights are relative to the commonest value. With a peak of 1000 in a view 80 high, a
        // count of 500 gives 40 pixels; a count of 5 would round down to 0, so it gets 1 to stay
        // visible.
        const int h = std::max(
            1, static_cast<int>(static_cast<double>(c) / static_cast<double>(most) * height()));
        p.fillRect(QRectF(v * column, height() - h, std::max(1.0, column), h),
                   palette().highlight());
    }
}

CByteStatsPanel::CByteStatsPanel(HexPanelHost& host, QWidget* parent)
    : QWidget(parent),
      m_host(host),
      m_job(host),
      m_histogram(new ByteHistogramView(this)),
      m_summary(new QLabel(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(m_summary);
    layout->addWidget(m_histogram, 1);
    auto* digests = new QFormLayout;
    for (std::size_t i = 0; i < m_digests.size(); ++i) {
        m_digests[i] = new QLabel(this);
        m_digests[i]->setTextInteractionFlags(Qt::TextSelectableByMouse |
                                              Qt::TextSelectableByKeyboard);
        digests->addRow(
            QString::fromLatin1(kDigestNames[i].data(), static_cast<int>(kDigestNames[i].size())),
            m_digests[i]);
    }
    layout->addLayout(digests);
    // Each signal starts the timer over, so dragging a selection leads to one pass 250 ms after
    // the last change rather than one per step.
    m_settle.setSingleShot(true);
    m_settle.setInterval(250);
    connect(&m_settle, &QTimer::timeout, this, &CByteStatsPanel::Recompute);
    for (auto signal :
         {&HexPanelHost::selectionChanged, &HexPanelHost::bytesChanged, &HexPanelHost::fileChanged})
        connect(&m_host, signal, this, [this] { m_settle.start(); });
}

void CByteStatsPanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_stale) Recompute();
}

void CByteStatsPanel::Recompute() {
    // Cancelled before the visibility test, so a hidden panel has no pass running and no outdated
    // result arriving.
    m_job.Cancel();
    m_stale = !isVisible();
    if (m_stale) return;
    auto [from, to] = m_host.SelectionRange();
    const bool selection = from >= 0 && to > from;
    if (!selection) {
        from = 0;
        to = m_host.Length();
    }
    const QString what = UiText(selection ? kStatsSelection : kStatsWholeFile);
    const QString bytes = UiText(kStatsBytes) + QStringLiteral(": ") + QString::number(to - from);
    m_summary->setText(what + QStringLiteral("  ") + bytes + QStringLiteral("  ") +
                       UiText(kStatsWorking));
    struct Work {
        ByteCounts counts{};
        Digests digests;
    };
    // Both callbacks share ownership, so the figures live until the last of them is gone. No lock
    // is needed: the worker has made its last update before the finishing call is queued.
    auto work = std::make_shared<Work>();
    m_job.Start(
        from, std::max(from, to),
        [work](std::span<const std::uint8_t> b) {
            count_bytes(b, work->counts);
            work->digests.update(b);
        },
        [this, work, what, bytes](bool) {
            const DigestTexts d = work->digests.finish();
            // Must stay in the order of kDigestNames, since index i pairs the text with its label.
            const QString texts[] = {QString::fromStdString(d.md5), QString::fromStdString(d.sha1),
                                     QString::fromStdString(d.sha256),
                                     QString::fromStdString(d.crc32)};
            for (std::size_t i = 0; i < m_digests.size(); ++i) m_digests[i]->setText(texts[i]);
            m_histogram->SetCounts(work->counts);
            m_summary->setText(what + QStringLiteral("  ") + bytes + QStringLiteral("  ") +
                               UiText(kStatsEntropy) + QStringLiteral(": ") +
                               QString::number(shannon_entropy(work->counts), 'f', 6));
        });
}

}  // namespace korvane
