#pragma once
// Runs a find in the view's bytes: at once for small buffers, on a worker
// thread for large ones, with progress, cancel, and wrap-around at either
// end. The worker reads the piece table as it was when the search started; a
// change to the bytes (or their release) cancels the search and waits for the
// worker first, so a result never names an offset of bytes that are gone.

#include <QObject>
#include <atomic>
#include <cstdint>
#include <thread>

#include "hexview/byte_search.h"
#include "hexview/hex_model.h"
#include "hexview/piece_table.h"

namespace korvane {

class HexSearchRunner : public QObject, private HexBufferObserver {
    Q_OBJECT

public:
    // Buffers larger than this are searched off the GUI thread.
    static constexpr size_t kThreadFrom = size_t{8} << 20;

    explicit HexSearchRunner(HexModel& model, QObject* parent = nullptr);
    ~HexSearchRunner() override;

    // Starts a search, cancelling a running one. Forward: the first match at
    // or after `at`, else (wrapping) the first before it. Backward: the last
    // match before `at`, else the last one after it. A small buffer's result
    // arrives before Start returns.
    void Start(SearchPattern pattern, bool forward, int64_t at);
    void Cancel();
    bool Running() const { return m_worker.joinable(); }
    // Share of the data searched so far, 0 to 1.
    double Progress() const;

signals:
    // offset is kNoMatch when there is none; wrapped when the match lies
    // beyond the end the search ran towards.
    void finished(qint64 offset, qint64 length, bool wrapped);

private:
    void OnBytesChanging() override { Cancel(); }
    void OnBytesChanged(const HexChange&) override {}
    void Run(const PieceTable& table, uint64_t generation, bool threaded);
    void Deliver(uint64_t generation, int64_t offset, bool wrapped);

    HexModel& m_model;
    SearchPattern m_pattern;
    bool m_forward = true;
    int64_t m_at = 0;
    PieceTable m_table;
    std::thread m_worker;
    std::atomic<bool> m_cancel{false};
    std::atomic<int64_t> m_done{0};
    int64_t m_total = 1;
    uint64_t m_generation = 0;
};

}  // namespace korvane
