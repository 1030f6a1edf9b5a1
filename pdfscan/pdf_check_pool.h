// Runs PDF checks on several threads and hands the rows back in the order they were submitted,
// so that a scan with more threads lists exactly what the single walk lists. Files go to the
// threads in batches: one hand-off (and at most one wake-up) per batch, not per file, so the
// threads spend their time checking rather than waiting for one another. The walking thread is
// one of the checking threads: whenever the walk is far enough ahead it checks a batch itself
// instead of sleeping, so N threads asked for keep N cores busy, not N plus a mostly idle one.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "pdfscan/pdf_folder_walk.h"
#include "platform/open_folder.h"

namespace korvane {

class PdfCheckPool {
public:
    PdfCheckPool(int threads, PdfScanSink& sink, const std::atomic<bool>& stop);
    ~PdfCheckPool();  // abandons what is left and joins the threads
    PdfCheckPool(const PdfCheckPool&) = delete;
    PdfCheckPool& operator=(const PdfCheckPool&) = delete;

    // Queues one file; delivers to the sink every row that is ready in order. While too many
    // batches are in flight, checks one itself or waits. Call from the walking thread only.
    void submit(std::shared_ptr<const OpenFolder> folder, std::shared_ptr<const ScanFolder> where,
                std::string name, EntryKind kind);
    // How many threads run the checks, the walking thread among them: those asked for, or
    // fewer when the system gave fewer.
    std::size_t threads_checking() const { return m_threads.size() + 1; }
    // Hands off the files gathered so far, waits for every submitted file and delivers the
    // remaining rows (none once stopped).
    void finish();

private:
    struct Job {
        std::shared_ptr<const OpenFolder> folder;  // kept open until the file is checked
        std::shared_ptr<const ScanFolder> where;
        std::string name;
        EntryKind kind;
    };
    struct Batch {
        std::vector<Job> jobs;
        std::vector<std::optional<PdfScanRow>> rows;  // none where the scan stopped first
        bool taken = false;
        bool ready = false;
    };
    void run();
    // Checks the oldest batch no thread has taken. Called and returns with the lock held.
    void check_batch(std::unique_lock<std::mutex>& lock);
    void hand_off(std::unique_lock<std::mutex>& lock);
    void deliver_ready(std::unique_lock<std::mutex>& lock);
    // Batches at the front of m_in_flight whose rows are ready.
    std::size_t ready_at_front() const;
    // Waits until `batches` batches at the front are ready (fewer when fewer are in flight and
    // all of them are).
    void wait_for_rows(std::unique_lock<std::mutex>& lock, std::size_t batches);

    PdfScanSink& m_sink;
    const std::atomic<bool>& m_stop;
    std::size_t m_window;  // batches in flight at most: bounds memory, keeps every thread busy
    std::mutex m_mutex;
    std::condition_variable m_work;  // a batch queued, or closing
    std::condition_variable m_done;  // the walking thread's wait (m_waiting) is over
    bool m_waiting = false;          // the walking thread waits for m_wake_at ready batches
    std::size_t m_wake_at = 1;
    std::unique_ptr<Batch> m_gathering;              // the walking thread's own, not yet handed off
    std::deque<std::unique_ptr<Batch>> m_in_flight;  // in submission order
    std::size_t m_next_untaken = 0;                  // index into m_in_flight
    bool m_closing = false;
    std::vector<std::thread> m_threads;
};

}  // namespace korvane
