#include "pdfscan/pdf_check_pool.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "pdfscan/pdf_scan_result.h"

namespace korvane {
namespace {
// Files per hand-off: large enough that a thread's wake-up costs little beside the checks,
// small enough that rows still come in steadily.
constexpr std::size_t kBatchFiles = 32;
// Batches in flight per thread: enough that the threads keep finding work while the oldest
// batch, which the rows must wait for, is still being checked.
constexpr std::size_t kBatchesPerThread = 16;
}  // namespace

PdfCheckPool::PdfCheckPool(int threads, PdfScanSink& sink, const std::atomic<bool>& stop)
    : m_sink(sink), m_stop(stop), m_window(kBatchesPerThread) {
    // The walking thread is one of the checking threads (it checks a batch whenever it would
    // otherwise wait), so one fewer is started. A thread the system cannot give (a limit on
    // threads or on address space) is simply not there: the scan goes on with those it got.
    for (int i = 1; i < threads; ++i) {
        try {
            m_threads.emplace_back([this] { run(); });
        } catch (const std::system_error&) {
            break;
        }
    }
    m_window = threads_checking() * kBatchesPerThread;
}

PdfCheckPool::~PdfCheckPool() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_closing = true;
    }
    m_work.notify_all();
    for (auto& t : m_threads) t.join();
}

void PdfCheckPool::run() {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_work.wait(lock, [this] { return m_closing || m_next_untaken < m_in_flight.size(); });
        if (m_closing) return;
        check_batch(lock);
    }
}

void PdfCheckPool::check_batch(std::unique_lock<std::mutex>& lock) {
    Batch& batch = *m_in_flight[m_next_untaken++];
    batch.taken = true;
    lock.unlock();
    batch.rows.resize(batch.jobs.size());
    for (std::size_t i = 0; i < batch.jobs.size(); ++i) {
        if (m_stop.load(std::memory_order_relaxed)) break;
        Job& job = batch.jobs[i];
        batch.rows[i] = check_entry(std::move(job.folder), std::move(job.where),
                                    std::move(job.name), job.kind, m_sink, m_stop);
    }
    batch.jobs.clear();
    lock.lock();
    batch.ready = true;
    // The walking thread is woken only once it can deliver what it waits for: each wake-up
    // takes a core from a check.
    const bool wake = m_waiting && ready_at_front() >= m_wake_at;
    if (wake) {
        m_waiting = false;
        lock.unlock();
        m_done.notify_one();
        lock.lock();
    }
}

std::size_t PdfCheckPool::ready_at_front() const {
    std::size_t n = 0;
    while (n < m_in_flight.size() && m_in_flight[n]->ready) ++n;
    return n;
}

void PdfCheckPool::wait_for_rows(std::unique_lock<std::mutex>& lock, std::size_t batches) {
    if (ready_at_front() >= batches) return;
    m_wake_at = batches;
    m_waiting = true;
    m_done.wait(lock, [this] { return !m_waiting; });
}

void PdfCheckPool::deliver_ready(std::unique_lock<std::mutex>& lock) {
    while (!m_in_flight.empty() && m_in_flight.front()->ready) {
        std::unique_ptr<Batch> batch = std::move(m_in_flight.front());
        m_in_flight.pop_front();
        --m_next_untaken;
        lock.unlock();
        for (std::optional<PdfScanRow>& row : batch->rows) {
            if (!row || m_stop.load(std::memory_order_relaxed)) continue;
            m_sink.add_row(std::move(*row));
        }
        batch.reset();  // the rows' folders are let go outside the lock too
        lock.lock();
    }
}

void PdfCheckPool::hand_off(std::unique_lock<std::mutex>& lock) {
    if (!m_gathering || m_gathering->jobs.empty()) return;
    deliver_ready(lock);
    // With the window full the walking thread checks the oldest batch no thread has taken; when
    // every one is taken, it waits until a quarter of the window can be delivered, so that it
    // wakes once per several batches and not for each.
    while (m_in_flight.size() >= m_window && !m_stop.load()) {
        if (m_next_untaken < m_in_flight.size())
            check_batch(lock);
        else
            wait_for_rows(lock, std::max<std::size_t>(1, m_window / 4));
        deliver_ready(lock);
    }
    m_in_flight.push_back(std::move(m_gathering));
    lock.unlock();
    m_work.notify_one();
    lock.lock();
}

void PdfCheckPool::submit(std::shared_ptr<const OpenFolder> folder,
                          std::shared_ptr<const ScanFolder> where, std::string name,
                          EntryKind kind) {
    if (!m_gathering) {
        m_gathering = std::make_unique<Batch>();
        m_gathering->jobs.reserve(kBatchFiles);
    }
    m_gathering->jobs.push_back(Job{std::move(folder), std::move(where), std::move(name), kind});
    if (m_gathering->jobs.size() < kBatchFiles) return;
    std::unique_lock<std::mutex> lock(m_mutex);
    hand_off(lock);
}

void PdfCheckPool::finish() {
    std::unique_lock<std::mutex> lock(m_mutex);
    hand_off(lock);
    for (;;) {
        deliver_ready(lock);
        if (m_in_flight.empty() || m_stop.load()) return;
        if (m_next_untaken < m_in_flight.size())
            check_batch(lock);
        else
            wait_for_rows(lock, 1);
    }
}

}  // namespace korvane
