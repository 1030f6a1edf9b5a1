// The worker thread: rows arrive from it, a stop ends the walk within one file and nothing is
// delivered afterwards, a new start replaces a running walk. Run under ThreadSanitizer in CI.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "pdfscan/pdf_scan_worker.h"
#include "temp_tree.h"

namespace korvane {
namespace {

using namespace std::chrono_literals;

// The worker's thread writes through the overrides while the test thread waits on the same mutex
// and condition variable. Tests read the plain fields without the lock only after stop() or the
// worker's destruction; while a walk may still run they go through the locking helpers.
class WaitingSink : public PdfScanSink {
public:
    void clear_rows() override {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Rows belong to the newest walk only, while clears and finishes add up over all walks.
        rows.clear();
        ++clears;
    }
    void add_row(PdfScanRow&& row) override {
        std::unique_lock<std::mutex> lock(m_mutex);
        rows.push_back(std::move(row));
        // Must come before the hold below: a test in wait_for_rows(20) would otherwise sleep on
        // while the walk waits for release().
        m_changed.notify_all();
        // Holding the walk here lets a test stop it at a known row however fast the machine.
        if (rows.size() == hold_at) m_changed.wait(lock, [&] { return !m_holding; });
    }
    // The walk waits in add_row once it has delivered n rows, until release().
    void hold_after(std::size_t n) {
        // Call this before start(): the hold compares with ==, so a walk already past row n would
        // not pause. The initial hold_at of 0 never matches, since a row is added before the
        // check.
        std::lock_guard<std::mutex> lock(m_mutex);
        hold_at = n;
        m_holding = true;
    }
    void release() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_holding = false;
        m_changed.notify_all();
    }
    void finished(bool was_stopped) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++finishes;
        stopped = was_stopped;
        m_changed.notify_all();
    }
    bool wait_for_rows(std::size_t n) {
        std::unique_lock<std::mutex> lock(m_mutex);
        // False after 20 seconds, so a stuck walk fails the test instead of hanging it.
        return m_changed.wait_for(lock, 20s, [&] { return rows.size() >= n; });
    }
    bool wait_for_finish(int n) {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, 20s, [&] { return finishes >= n; });
    }
    std::size_t row_count() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return rows.size();
    }

    std::vector<PdfScanRow> rows;
    std::size_t hold_at = 0;
    int clears = 0;
    int finishes = 0;
    bool stopped = false;

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_holding = false;
};

class ScanWorkerTest : public ::testing::TestWithParam<int> {
protected:
    static void SetUpTestSuite() {
        tree = new testing::TempTree;
        for (int d = 0; d < 10; ++d)
            for (int f = 0; f < 60; ++f)
                tree->write("d" + std::to_string(d) + "/f" + std::to_string(f) + ".pdf",
                            "%PDF-1.4 1 0 obj endobj 0 n \n" + std::string(4096, 'x'));
    }
    static void TearDownTestSuite() {
        delete tree;
        tree = nullptr;
    }
    // 10 folders of 60 files from SetUpTestSuite; change them together.
    static constexpr std::size_t kFiles = 600;
    static testing::TempTree* tree;
};
testing::TempTree* ScanWorkerTest::tree = nullptr;

TEST_P(ScanWorkerTest, RowsArriveAndTheWalkEnds) {
    WaitingSink sink;
    // Declared after the sink and so destroyed first, even when an ASSERT returns early.
    PdfScanWorker worker;
    worker.start(tree->root().string(), sink, GetParam());
    ASSERT_TRUE(sink.wait_for_finish(1));
    worker.stop();
    EXPECT_FALSE(worker.running());
    EXPECT_EQ(sink.clears, 1);
    EXPECT_FALSE(sink.stopped);
    ASSERT_EQ(sink.rows.size(), kFiles);
    for (const auto& r : sink.rows) EXPECT_EQ(r.verdict, "正常");
}

TEST_P(ScanWorkerTest, StopMidWalkDeliversNothingMore) {
    WaitingSink sink;
    sink.hold_after(20);
    PdfScanWorker worker;
    worker.start(tree->root().string(), sink, GetParam());
    ASSERT_TRUE(sink.wait_for_rows(20));
    // The stop is requested while the walk is still held at row 20. Releasing first could let it
    // run through all 600 files.
    worker.request_stop();
    sink.release();
    worker.stop();
    const std::size_t at_stop = sink.row_count();
    EXPECT_LT(at_stop, kFiles);
    EXPECT_EQ(sink.finishes, 1);
    EXPECT_TRUE(sink.stopped);
    // Gives a late row time to show up.
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(sink.row_count(), at_stop);
}

TEST_P(ScanWorkerTest, NewStartReplacesTheRunningWalk) {
    WaitingSink sink;
    PdfScanWorker worker;
    worker.start(tree->root().string(), sink, GetParam());
    ASSERT_TRUE(sink.wait_for_rows(5));
    worker.start(tree->path("d3"), sink, GetParam());
    // The replaced walk reports its end too, so waiting for one finish could return before the
    // second walk is done.
    ASSERT_TRUE(sink.wait_for_finish(2));
    worker.stop();
    EXPECT_EQ(sink.clears, 2);
    ASSERT_EQ(sink.rows.size(), 60u);  // only the second walk's rows
    // rfind at position 0 is a prefix test. It is exact with folders d0 to d9; a d30 would pass as
    // well.
    for (const auto& r : sink.rows)
        EXPECT_EQ(r.path.text().rfind(tree->path("d3"), 0), 0u) << r.path.text();
}

TEST_P(ScanWorkerTest, DestroyingTheWorkerStopsIt) {
    WaitingSink sink;
    {
        PdfScanWorker worker;
        worker.start(tree->root().string(), sink, GetParam());
        // Nothing holds this walk, so it may end by itself before the scope does; hence no check
        // of stopped.
        ASSERT_TRUE(sink.wait_for_rows(1));
    }
    const std::size_t after = sink.row_count();
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(sink.row_count(), after);
    EXPECT_EQ(sink.finishes, 1);
}

INSTANTIATE_TEST_SUITE_P(CheckThreads, ScanWorkerTest, ::testing::Values(1, 2));

}  // namespace
}  // namespace korvane
