/*
 * Runs one pass over a byte range on a worker thread and hands the outcome back to the GUI thread.
 * Start stops the previous worker, takes a fresh reader and launches the loop; each block goes to
 * `consume` on the worker, and `done` comes back as a queued call. The atomics carry progress and
 * the stop request between the threads, while m_generation marks which pass a queued result
 * belongs to.
 */
#include "hexview/ui/BackgroundByteJob.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <algorithm>
#include <vector>

namespace korvane {

BackgroundByteJob::BackgroundByteJob(HexPanelHost& host, QObject* parent)
    : QObject(parent), m_host(host) {
    connect(&m_host, &HexPanelHost::bytesChanging, this, &BackgroundByteJob::Cancel);
}

BackgroundByteJob::~BackgroundByteJob() {
    Cancel();
}

// The worker looks at the flag between blocks, so the join can wait for one block to be read and
// consumed.
void BackgroundByteJob::Cancel() {
    m_cancel = true;
    if (m_worker.joinable()) m_worker.join();
    ++m_generation;  // a result already queued is dropped
}

double BackgroundByteJob::Progress() const {
    return std::clamp(static_cast<double>(m_done.load()) / static_cast<double>(m_total), 0.0, 1.0);
}

void BackgroundByteJob::Start(std::int64_t from, std::int64_t to, Consume consume, Done done) {
    Cancel();
    m_cancel = false;
    m_finished = false;
    m_done = 0;
    // At least 1, so that Progress never divides by zero on an empty range.
    m_total = std::max<std::int64_t>(to - from, 1);
    const std::uint64_t generation = m_generation;
    HexPanelHost::Reader reader = m_host.SnapshotReader();
    QPointer<BackgroundByteJob> self(this);
    m_worker = std::thread([this, self, from, to, generation, reader = std::move(reader),
                            consume = std::move(consume), done = std::move(done)] {
        constexpr std::size_t kBlock = std::size_t{1} << 20;
        std::vector<std::uint8_t> block(kBlock);
        bool ok = true;
        for (std::int64_t at = from; at < to && !m_cancel.load(std::memory_order_relaxed);) {
            const auto n = static_cast<std::size_t>(std::min<std::int64_t>(to - at, kBlock));
            // The reader is called before `ok` is tested: a failed block makes the result false
            // for good, yet later blocks are still read.
            ok = reader(at, block.data(), n) && ok;
            consume({block.data(), n});
            at += static_cast<std::int64_t>(n);
            m_done = at - from;
        }
        if (m_cancel.load()) return;
        m_finished = true;
        QMetaObject::invokeMethod(
            this,
            [self, generation, ok, done] {
                // A Cancel or Start after the result was queued has raised the generation, so the
                // old result is ignored.
                if (self && self->m_generation == generation) done(ok);
            },
            Qt::QueuedConnection);
    });
}

void BackgroundByteJob::WaitForTest() {
    if (m_worker.joinable()) m_worker.join();
    QCoreApplication::sendPostedEvents(this);
}

}  // namespace korvane
