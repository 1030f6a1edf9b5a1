#include "hexview/ui/HexSearchRunner.h"

#include <QMetaObject>
#include <algorithm>

#include "hexview/table_search.h"

namespace korvane {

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

void HexSearchRunner::Start(SearchPattern pattern, bool forward, int64_t at) {
    Cancel();
    m_pattern = std::move(pattern);
    m_forward = forward;
    m_at = at;
    m_done.store(0);
    m_table = m_model.Buffer().Table();
    const int64_t size = m_table.Length();
    m_total = std::max<int64_t>(size, 1);
    const uint64_t generation = m_generation;
    if (size <= static_cast<int64_t>(kThreadFrom)) {
        Run(m_table, generation, false);
        return;
    }
    m_worker = std::thread([this, generation] { Run(m_table, generation, true); });
}

void HexSearchRunner::Run(const PieceTable& table, uint64_t generation, bool threaded) {
    const SearchPattern& p = m_pattern;
    const int64_t size = table.Length();
    const int64_t at = std::clamp<int64_t>(m_at, 0, size);
    int64_t found = kNoMatch;
    bool wrapped = false;
    // Searches the starts in [from, to) forwards or backwards; false when cancelled.
    auto search = [&](int64_t from, int64_t to) {
        return find_in_table(table, from, to, p, !m_forward, found, &m_cancel, &m_done);
    };
    bool whole = m_forward ? search(at, size) : search(0, at);
    if (whole && found == kNoMatch) {
        wrapped = true;
        whole = m_forward ? search(0, at) : search(at, size);
    }
    if (!whole) return;  // cancelled: nobody waits for this result
    if (found == kNoMatch) wrapped = false;
    if (threaded) {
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
