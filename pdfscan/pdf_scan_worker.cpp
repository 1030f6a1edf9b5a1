/*
 * Runs a folder scan on an owned thread, with one atomic flag asking it to end and another showing
 * whether it still runs.
 */
#include "pdfscan/pdf_scan_worker.h"

#include <utility>

namespace korvane {

void scan_worker(const std::string& folder, PdfScanSink& sink, const std::atomic<bool>& stop,
                 int check_threads) {
    sink.clear_rows();
    const std::string own_copy = folder;
    scan_folder(own_copy, sink, stop, check_threads);
    sink.finished(stop.load());
}

PdfScanWorker::~PdfScanWorker() {
    stop();
}

void PdfScanWorker::start(std::string folder, PdfScanSink& sink, int check_threads) {
    stop();
    // Cleared only after the join: any earlier, the old walk could miss its stop request and the
    // join would last for its whole scan.
    m_stop.store(false);
    m_running.store(true);
    m_thread = std::thread([this, folder = std::move(folder), &sink, check_threads] {
        scan_worker(folder, sink, m_stop, check_threads);
        m_running.store(false);
    });
}

void PdfScanWorker::stop() {
    m_stop.store(true);
    if (m_thread.joinable()) m_thread.join();
}

}  // namespace korvane
