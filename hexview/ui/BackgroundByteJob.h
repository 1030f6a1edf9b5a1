#pragma once
// Runs one pass over a range of the view's bytes on a worker thread: the bytes arrive in order,
// a block at a time, through the host's snapshot reader. Starting again, Cancel, a change of the
// bytes and the job's end all stop and join the worker first, so a pass never reads bytes that
// are being changed; `done` runs on the GUI thread only for a pass that was not stopped.

#include <QObject>
#include <atomic>
#include <cstdint>
#include <functional>
#include <span>
#include <thread>

#include "hexview/ui/HexPanelHost.h"

namespace korvane {

class BackgroundByteJob : public QObject {
    Q_OBJECT

public:
    using Consume = std::function<void(std::span<const std::uint8_t>)>;  // worker thread
    using Done = std::function<void(bool read_ok)>;                      // GUI thread

    explicit BackgroundByteJob(HexPanelHost& host, QObject* parent = nullptr);
    ~BackgroundByteJob() override;

    void Start(std::int64_t from, std::int64_t to, Consume consume, Done done);
    void Cancel();
    bool Running() const { return m_worker.joinable() && !m_finished.load(); }
    // Share of the range read so far, 0 to 1.
    double Progress() const;
    // Waits for a running pass and delivers its result (tests).
    void WaitForTest();

private:
    HexPanelHost& m_host;
    std::thread m_worker;
    std::atomic<bool> m_cancel{false};
    std::atomic<bool> m_finished{false};
    std::atomic<std::int64_t> m_done{0};
    std::int64_t m_total = 1;
    std::uint64_t m_generation = 0;
};

}  // namespace korvane
