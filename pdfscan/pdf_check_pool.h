// Runs PDF checks on several threads and hands the rows back in the order they were submitted,
// so that a scan with more threads lists exactly what the single walk lists.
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

    // Queues one file; delivers to the sink every row that is ready in order. May wait while
    // too many files are in flight. Call from the walking thread only.
    void submit(std::shared_ptr<const OpenFolder> folder, std::string name, std::string path,
                EntryKind kind);
    // Waits for every submitted file and delivers the remaining rows (none once stopped).
    void finish();

private:
    struct Job {
        std::uint64_t sequence;
        std::shared_ptr<const OpenFolder> folder;  // kept open until the file is checked
        std::string name;
        std::string path;
        EntryKind kind;
    };
    void run();
    void deliver_ready(std::unique_lock<std::mutex>& lock);

    PdfScanSink& m_sink;
    const std::atomic<bool>& m_stop;
    std::mutex m_mutex;
    std::condition_variable m_work;  // jobs queued, or closing
    std::condition_variable m_done;  // a row finished
    std::deque<Job> m_jobs;
    struct Slot {
        bool ready = false;
        std::optional<PdfScanRow> row;  // none when the scan was stopped before the check
    };
    std::deque<Slot> m_rows;  // files m_next_delivery, m_next_delivery + 1, ...
    std::uint64_t m_next_sequence = 0;
    std::uint64_t m_next_delivery = 0;
    bool m_closing = false;
    std::vector<std::thread> m_threads;
};

}  // namespace korvane
