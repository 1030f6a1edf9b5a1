/*
 * Searches a block of bytes for a pattern in one direction, then wraps around once from the other
 * side when nothing turns up. Start ends a running search before it stores the new request, so the
 * worker reads pattern, direction and position without a lock. Run works inline up to kThreadFrom
 * bytes and on a thread above that, and reports through Deliver. Atomics carry progress and
 * cancellation between the threads, and the generation number drops results that a later Cancel
 * has made stale.
 */
#include "hexview/ui/HexSearchRunner.h"

#include <QMetaObject>
#include <algorithm>

namespace korvane {

namespace {

// The part of the data one step of the worker searches between progress notes.
constexpr size_t kStep = size_t{16} << 20;

}  // namespace

HexSearchRunner::HexSearchRunner(HexModel& model, QObject* parent)
    : QObject(parent), m_model(model) {
    m_model.Buffer().AddObserver(this);
}

HexSearchRunner::~HexSearchRunner() {
    // A std::thread destroyed while still joinable ends the program, so the worker is joined
    // before the members go.
    Cancel();
    m_model.Buffer().RemoveObserver(this);
}

void HexSearchRunner::Cancel() {
    ++m_generation;  // a result already on its way is dropped
    if (!m_worker.joinable()) return;
    m_cancel.store(true);
    m_worker.join();
    // Reset after the join, since clearing it sooner could let the worker miss the request and
    // search on.
    m_cancel.store(false);
}

double HexSearchRunner::Progress() const {
    return std::min(1.0, static_cast<double>(m_done.load()) / static_cast<double>(m_total));
}

void HexSearchRunner::Start(SearchPattern pattern, bool forward, size_t at) {
    Cancel();
    m_pattern = std::move(pattern);
    m_forward = forward;
    m_at = at;
    m_done.store(0);
    const uint8_t* data = m_model.Data();
    const size_t size = static_cast<size_t>(m_model.GetLength());
    // At least 1, so that Progress for an empty buffer is 0 / 1 and not 0 / 0.
    m_total = std::max<size_t>(size, 1);
    const uint64_t generation = m_generation;
    if (size <= kThreadFrom) {
        Run(data, size, generation, false);
        return;
    }
    m_worker = std::thread([this, data, size, generation] { Run(data, size, generation, true); });
}

void HexSearchRunner::Run(const uint8_t* data, size_t size, uint64_t generation, bool threaded) {
    const SearchPattern& p = m_pattern;
    const size_t at = std::min(m_at, size);
    int64_t found = kNoMatch;
    bool wrapped = false;
    // Searches [from, to) forwards or backwards in steps, noting progress;
    // false when cancelled.
    auto search = [&](size_t from, size_t to) {
        if (m_forward) {
            for (size_t start = from; start < to; start += std::min(kStep, to - start)) {
                const size_t end = start + std::min(kStep, to - start);
                const bool whole = for_each_match(
                    data, size, start, end, p,
                    [&](size_t offset) {
                        found = static_cast<int64_t>(offset);
                        return false;
                    },
                    &m_cancel);
                if (!whole) return false;
                m_done.fetch_add(end - start);
                if (found != kNoMatch) return true;
            }
            return true;
        }
        // Steps run from the top down, and the last match seen within a step is the one kept,
        // being nearest to the starting point. From 20 MiB the steps are [4, 20) and then [0, 4).
        for (size_t end = to; end > from;) {
            const size_t start = end - std::min(kStep, end - from);
            int64_t last = kNoMatch;
            const bool whole = for_each_match(
                data, size, start, end, p,
                [&](size_t offset) {
                    last = static_cast<int64_t>(offset);
                    return true;
                },
                &m_cancel);
            if (!whole) return false;
            m_done.fetch_add(end - start);
            if (last != kNoMatch) {
                found = last;
                return true;
            }
            end = start;
        }
        return true;
    };
    // A match exactly at `at` belongs to the forward pass; backwards it is reached only after
    // wrapping.
    bool whole = m_forward ? search(at, size) : search(0, at);
    if (whole && found == kNoMatch) {
        wrapped = true;
        whole = m_forward ? search(0, at) : search(at, size);
    }
    if (!whole) return;  // cancelled: nobody waits for this result
    if (found == kNoMatch) wrapped = false;
    if (threaded) {
        // Queued to this object's thread, because Deliver joins the worker and a thread cannot
        // join itself.
        QMetaObject::invokeMethod(
            this, [this, generation, found, wrapped] { Deliver(generation, found, wrapped); },
            Qt::QueuedConnection);
    } else {
        Deliver(generation, found, wrapped);
    }
}

void HexSearchRunner::Deliver(uint64_t generation, int64_t offset, bool wrapped) {
    if (generation != m_generation) return;    // cancelled or replaced meanwhile
    if (m_worker.joinable()) m_worker.join();  // it has delivered: it is ending
    emit finished(offset, static_cast<qint64>(m_pattern.size()), wrapped);
}

}  // namespace korvane
