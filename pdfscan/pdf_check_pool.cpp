/*
 * Worker threads check queued files and finish in any order, while submit and finish pass the rows
 * to the sink in submission order. Each submitted file gets a job and a slot in m_rows; a worker
 * fills the slot, and finished slots are drained from the front. One mutex guards both queues and
 * the counters, and is released during checks and sink calls.
 */
#include "pdfscan/pdf_check_pool.h"

#include <utility>

#include "pdfscan/pdf_scan_result.h"

namespace korvane {
namespace {
// Files in flight at most: bounds memory while keeping every thread busy.
constexpr std::uint64_t kWindow = 64;
}  // namespace

PdfCheckPool::PdfCheckPool(int threads, PdfScanSink& sink, const std::atomic<bool>& stop)
    : m_sink(sink), m_stop(stop) {
    for (int i = 0; i < threads; ++i) m_threads.emplace_back([this] { run(); });
}

PdfCheckPool::~PdfCheckPool() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_closing = true;
        m_jobs.clear();
    }
    m_work.notify_all();
    for (auto& t : m_threads) t.join();
}

void PdfCheckPool::run() {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_work.wait(lock, [this] { return m_closing || !m_jobs.empty(); });
        if (m_closing) return;
        Job job = std::move(m_jobs.front());
        m_jobs.pop_front();
        lock.unlock();
        std::optional<PdfScanRow> row;
        if (!m_stop.load(std::memory_order_relaxed)) {
            row = check_entry(std::move(job.folder), std::move(job.name), std::move(job.path),
                              job.kind, m_sink, m_stop);
        }
        lock.lock();
        // Delivery cannot pass an unready slot, so this one is still queued: with m_next_delivery
        // at 5, sequence 7 is m_rows[2].
        Slot& slot = m_rows[job.sequence - m_next_delivery];
        slot.row = std::move(row);
        slot.ready = true;
        m_done.notify_all();
    }
}

void PdfCheckPool::deliver_ready(std::unique_lock<std::mutex>& lock) {
    // The front is tested again after each relock, so a row finished during add_row is seen before
    // the caller waits.
    while (!m_rows.empty() && m_rows.front().ready) {
        std::optional<PdfScanRow> row = std::move(m_rows.front().row);
        m_rows.pop_front();
        ++m_next_delivery;
        if (!row || m_stop.load(std::memory_order_relaxed)) continue;
        lock.unlock();
        m_sink.add_row(std::move(*row));
        lock.lock();
    }
}

void PdfCheckPool::submit(std::shared_ptr<const OpenFolder> folder, std::string name,
                          std::string path, EntryKind kind) {
    std::unique_lock<std::mutex> lock(m_mutex);
    deliver_ready(lock);
    while (m_next_sequence - m_next_delivery >= kWindow && !m_stop.load()) {
        // Setting m_stop does not signal m_done; workers still mark skipped jobs ready and notify,
        // which ends this wait.
        m_done.wait(lock);
        deliver_ready(lock);
    }
    m_jobs.push_back(
        Job{m_next_sequence++, std::move(folder), std::move(name), std::move(path), kind});
    // Added under the same lock as its job, so the worker finds the slot.
    m_rows.emplace_back();
    lock.unlock();
    m_work.notify_one();
}

void PdfCheckPool::finish() {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        deliver_ready(lock);
        if (m_next_delivery == m_next_sequence || m_stop.load()) return;
        m_done.wait(lock);
    }
}

}  // namespace korvane
