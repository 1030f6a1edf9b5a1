// The scan's worker thread: one walk at a time, owned and stopped by whoever started it.
#pragma once

#include <atomic>
#include <string>
#include <thread>

#include "pdfscan/pdf_folder_walk.h"
#include "platform/cpu_count.h"

namespace korvane {

// Threads that run the checks of one scan: one per core this process may use (its affinity and
// CPU quota, not the machine's count); with one core the walk checks the files itself.
inline int pdf_check_threads() {
    return usable_cores();
}

// The body of the worker thread: empties the list, walks the folder, then says it finished.
void scan_worker(const std::string& folder, PdfScanSink& sink, const std::atomic<bool>& stop,
                 int check_threads = 1);

// Runs scan_worker on its own thread. A new start first stops and joins the walk that runs,
// so two walks never fill one list. Destruction stops and joins too: once the worker object is
// gone (or stop() returned) the sink is never called again.
class PdfScanWorker {
public:
    PdfScanWorker() = default;
    ~PdfScanWorker();
    PdfScanWorker(const PdfScanWorker&) = delete;
    PdfScanWorker& operator=(const PdfScanWorker&) = delete;

    void start(std::string folder, PdfScanSink& sink, int check_threads = 1);
    // Asks the walk to end (it does so within one file) and waits for the thread.
    void stop();
    // Asks the walk to end without waiting.
    void request_stop() { m_stop.store(true); }
    bool running() const { return m_running.load(); }

private:
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_running{false};
};

}  // namespace korvane
