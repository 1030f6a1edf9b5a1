#include "pdfscan/pdf_check_pool.h"

#include <algorithm>
#include <iterator>
#include <system_error>
#include <utility>

#include "pdfscan/pdf_scan_result.h"

namespace korvane {
namespace {
// Files per hand-off: large enough that a thread's wake-up costs little beside the checks,
// small enough that a folder's files still spread over the threads.
constexpr std::size_t kBatchFiles = 32;
// Batches made and not yet delivered per thread before no more folders are listed: enough that
// the threads keep finding work while the batch the rows wait for is still being checked.
constexpr std::size_t kBatchesPerThread = 16;

// The item the delivery waits for is near the front of the batches (the oldest first) and near
// the top of the folders (the next in the walk's order on top): each is looked for from there.
template <typename Item>
void erase_one(std::deque<Item*>& queue, Item* item) {
    const auto at = std::find(queue.begin(), queue.end(), item);
    if (at != queue.end()) queue.erase(at);
}
template <typename Item>
void erase_one(std::vector<Item*>& stack, Item* item) {
    const auto at = std::find(stack.rbegin(), stack.rend(), item);
    if (at != stack.rend()) stack.erase(std::next(at).base());
}
}  // namespace

PdfCheckPool::PdfCheckPool(int threads, PdfScanSink& sink, const std::atomic<bool>& stop)
    : m_sink(sink), m_stop(stop), m_window(kBatchesPerThread) {
    // The calling thread walks too (it lists or checks whenever it would otherwise wait), so
    // one fewer is started. A thread the system cannot give (a limit on threads or on address
    // space) is simply not there: the scan goes on with those it got.
    m_mine.resize(static_cast<std::size_t>(std::max(threads, 1)));
    for (int i = 1; i < threads; ++i) {
        try {
            m_threads.emplace_back([this, i] { work(static_cast<std::size_t>(i)); });
        } catch (const std::system_error&) {
            break;
        }
    }
    m_window = threads_walking() * kBatchesPerThread;
}

PdfCheckPool::~PdfCheckPool() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_closing = true;
    }
    m_work.notify_all();
    for (auto& t : m_threads) t.join();
    // What a stopped scan left: a level at a time, since a deep chain of folders must not
    // recurse once per level.
    std::vector<std::unique_ptr<Node>> left;
    if (m_root) left.push_back(std::move(m_root));
    while (!left.empty()) {
        std::unique_ptr<Node> node = std::move(left.back());
        left.pop_back();
        for (auto& child : node->children)
            if (child) left.push_back(std::move(child));
    }
}

void PdfCheckPool::work(std::size_t slot) {
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_closing) {
        if (!take_any(lock, slot)) m_work.wait(lock);
    }
}

PdfCheckPool::Batch& PdfCheckPool::take_batch(Node& node) {
    Batch& batch = *node.batches[node.next_untaken++];
    batch.taken = true;
    if (node.next_untaken == node.batches.size()) {
        // Nothing left to take: the folder may be delivered and freed from now on, so no
        // thread keeps it.
        erase_one(m_open, &node);
        if (m_mine[node.owner] == &node) m_mine[node.owner] = nullptr;
    }
    return batch;
}

PdfCheckPool::Taken PdfCheckPool::take_folder(Node& parent) {
    const std::size_t i = parent.next_to_take++;
    auto child = std::make_unique<Node>();
    child->parent = &parent;
    child->where =
        std::make_shared<const ScanFolder>(parent.where, parent.subfolders[i] + kPathSeparator);
    Taken taken{child.get(), std::move(parent.subfolders[i]), nullptr};
    parent.children[i] = std::move(child);
    if (parent.next_to_take < parent.subfolders.size()) {
        taken.opener = parent.folder;
    } else {
        // The last one: the folder is needed only to open it, and its names are all taken.
        taken.opener = std::move(parent.folder);
        std::vector<std::string>().swap(parent.subfolders);
        erase_one(m_folders, &parent);
    }
    return taken;
}

bool PdfCheckPool::take_any(std::unique_lock<std::mutex>& lock, std::size_t slot) {
    Node* from = m_mine[slot];
    if (!from && (m_folders.empty() || m_undelivered >= m_window) && !m_open.empty())
        from = m_open.front();
    if (from) {
        check(lock, take_batch(*from));
        return true;
    }
    if (!m_folders.empty() && m_undelivered < m_window) {
        Taken taken = take_folder(*m_folders.back());
        list(lock, *taken.node, taken.name, std::move(taken.opener), slot);
        return true;
    }
    return false;
}

void PdfCheckPool::check(std::unique_lock<std::mutex>& lock, Batch& batch) {
    lock.unlock();
    batch.rows.resize(batch.jobs.size());
    for (std::size_t i = 0; i < batch.jobs.size(); ++i) {
        if (m_stop.load(std::memory_order_relaxed)) break;
        Job& job = batch.jobs[i];
        batch.rows[i] =
            check_entry(batch.folder, batch.where, std::move(job.name), job.kind, m_sink, m_stop);
    }
    batch.jobs.clear();
    batch.folder.reset();  // the folder is let go as soon as its files are checked
    lock.lock();
    batch.ready = true;
    done(lock, &batch);
}

void PdfCheckPool::list(std::unique_lock<std::mutex>& lock, Node& node, const std::string& name,
                        std::shared_ptr<const OpenFolder> opener, std::size_t slot) {
    lock.unlock();
    std::vector<std::unique_ptr<Batch>> batches;
    std::vector<std::string> subfolders;
    std::shared_ptr<const OpenFolder> folder;
    if (!m_stop.load(std::memory_order_relaxed)) {
        folder = node.parent ? opener->open_child(name) : std::move(opener);
        opener.reset();
        if (!folder) {
            m_sink.report_problem(ScanProblem::folder_unreadable, node.where->text());
        } else {
            node.opened = true;
            std::vector<FolderEntry> entries;
            if (!folder->list(entries, &m_stop) && !m_stop.load())
                m_sink.report_problem(ScanProblem::folder_unreadable,
                                      node.parent ? node.where->text() : m_root_path);
            for (FolderEntry& entry : entries) {
                if (entry.kind == EntryKind::folder) {
                    subfolders.push_back(std::move(entry.name));
                    continue;
                }
                if (entry.kind == EntryKind::folder_link) continue;  // never followed: no loops
                if (m_stop.load(std::memory_order_relaxed)) break;
                if (!is_pdf_file_name(entry.name)) continue;
                if (batches.empty() || batches.back()->jobs.size() == kBatchFiles) {
                    auto batch = std::make_unique<Batch>();
                    batch->folder = folder;
                    batch->where = node.where;
                    batch->jobs.reserve(kBatchFiles);
                    batches.push_back(std::move(batch));
                }
                batches.back()->jobs.push_back(Job{std::move(entry.name), entry.kind});
            }
        }
    }
    if (subfolders.empty()) folder.reset();  // closed outside the lock
    lock.lock();
    if (!batches.empty()) {
        m_open.push_back(&node);
        node.owner = slot;
        m_mine[slot] = &node;
    }
    // On top: its first subfolder is the next taken, as the single walk goes.
    if (!subfolders.empty()) m_folders.push_back(&node);
    const std::size_t queued = batches.size() + subfolders.size();
    m_undelivered += batches.size();
    node.batches = std::move(batches);
    node.children.resize(subfolders.size());
    node.subfolders = std::move(subfolders);
    node.folder = std::move(folder);
    node.listed = true;
    done(lock, &node);
    if (queued == 1) m_work.notify_one();
    if (queued > 1) m_work.notify_all();
}

void PdfCheckPool::done(std::unique_lock<std::mutex>& lock, const void* item) {
    if (m_waiting_for != item) return;
    m_waiting_for = nullptr;
    lock.unlock();
    m_done.notify_one();
    lock.lock();
}

void PdfCheckPool::wait_for(std::unique_lock<std::mutex>& lock, const void* item) {
    m_waiting_for = item;
    m_done.wait(lock, [this] { return m_waiting_for == nullptr; });
}

void PdfCheckPool::run(const std::string& root_path) {
    auto root_folder = OpenFolder::open(root_path);
    if (!root_folder) {
        m_sink.report_problem(ScanProblem::folder_unreadable, root_path);
        return;
    }
    std::string root_part = root_path;
    if (root_part.empty() || root_part.back() != kPathSeparator) root_part += kPathSeparator;
    std::unique_lock<std::mutex> lock(m_mutex);
    m_root = std::make_unique<Node>();
    m_root->where = std::make_shared<const ScanFolder>(nullptr, std::move(root_part));
    m_root_path = root_path;
    list(lock, *m_root, {}, std::move(root_folder), 0);
    // The delivery walks the tree in the single walk's order; whatever it waits for that no
    // thread has taken it does itself, and while another thread has it, it does other work.
    Node* node = m_root.get();
    while (node) {
        if (m_stop.load(std::memory_order_relaxed)) return;
        if (!node->listed) {
            if (!take_any(lock, 0)) wait_for(lock, node);
            continue;
        }
        if (!node->counted) {
            node->counted = true;
            if (node->opened) {
                lock.unlock();
                m_sink.folder_listed();
                lock.lock();
            }
        }
        if (node->next_batch < node->batches.size()) {
            Batch* batch = node->batches[node->next_batch].get();
            if (batch->ready) {
                std::unique_ptr<Batch> owned = std::move(node->batches[node->next_batch++]);
                // Folders wait while too many batches do; one fewer may let them be listed.
                const bool wake = m_undelivered-- == m_window && !m_folders.empty();
                lock.unlock();
                if (wake) m_work.notify_all();
                for (std::optional<PdfScanRow>& row : owned->rows) {
                    if (!row || m_stop.load(std::memory_order_relaxed)) continue;
                    m_sink.add_row(std::move(*row));
                }
                owned.reset();  // the rows' folders are let go outside the lock too
                lock.lock();
            } else if (!batch->taken) {
                check(lock, take_batch(*node));  // the next untaken one: those before are taken
            } else if (!take_any(lock, 0)) {
                wait_for(lock, batch);
            }
            continue;
        }
        if (node->next_child < node->children.size()) {
            const std::size_t i = node->next_child++;
            if (!node->children[i]) {
                // Not taken yet, so it is the next to take: those before it are.
                Taken taken = take_folder(*node);
                list(lock, *taken.node, taken.name, std::move(taken.opener), 0);
            }
            node = node->children[i].get();
            continue;
        }
        // Delivered with all below it.
        node->batches.clear();
        Node* up = node->parent;
        if (up) up->children[up->next_child - 1].reset();
        node = up;
    }
}

}  // namespace korvane
