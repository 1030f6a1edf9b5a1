// Walks a folder tree on several threads and hands the rows back in the order of the
// single-threaded walk (a folder's files in listing order, then each subfolder's tree in
// listing order), so that a scan with more threads lists exactly what the single walk lists.
//
// Listing is as much work as checking when the files are small, so it is not left to one
// thread: every thread takes folders to list as well as batches of files to check. A listed
// folder becomes a node of the tree of pending work: its files in batches (one hand-off per
// batch, not per file) and its subfolders' names, each made a node when a thread takes it to
// list. The thread that called run delivers the rows by walking that tree in order and, while
// the next row is not ready, lists or checks itself instead of sleeping: N threads asked for
// keep N cores busy.
//
// Folders to list are taken last-in first-out (the first subfolder of the newest listing
// first), as the single walk goes down, so the folders held open stay those with subfolders
// still to list (fewer than on one thread: siblings are opened side by side, so a folder is let
// go sooner). No folder is listed while many batches wait to be delivered, which bounds the
// work held ahead of the delivery.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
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

    // How many threads run the walk, the calling thread among them: those asked for, or fewer
    // when the system gave fewer.
    std::size_t threads_walking() const { return m_threads.size() + 1; }
    // Walks the tree under `root_path` and delivers every row to the sink in the
    // single walk's order, with add_row and folder_listed on the calling thread. Returns when
    // all is delivered or the scan was stopped. Call once.
    void run(const std::string& root_path);

private:
    struct Job {
        std::string name;
        EntryKind kind;
    };
    struct Node;
    struct Batch {
        std::shared_ptr<const OpenFolder> folder;  // kept open until the files are checked
        std::shared_ptr<const ScanFolder> where;
        std::vector<Job> jobs;
        std::vector<std::optional<PdfScanRow>> rows;  // none where the scan stopped first
        bool taken = false;
        bool ready = false;
    };
    // One folder of the tree: made when a thread takes it to list, delivered by the calling
    // thread. A subfolder still to take is only its name, as on the single walk's stack.
    struct Node {
        Node* parent = nullptr;
        std::shared_ptr<const ScanFolder> where;
        // Open while subfolders remain to be taken: each is opened from it.
        std::shared_ptr<const OpenFolder> folder;
        std::vector<std::unique_ptr<Batch>> batches;
        std::vector<std::string> subfolders;          // names in listing order, until taken
        std::vector<std::unique_ptr<Node>> children;  // one per subfolder, once taken
        std::size_t next_untaken = 0;                 // into batches
        std::size_t next_to_take = 0;                 // into subfolders
        std::size_t next_batch = 0;                   // delivery's position
        std::size_t next_child = 0;
        std::size_t owner = 0;  // the thread that listed it (its slot in m_mine)
        bool listed = false;
        bool opened = false;   // it could be opened (and folder_listed is due for it)
        bool counted = false;  // folder_listed said for it
    };
    struct Taken {
        Node* node;
        std::string name;
        std::shared_ptr<const OpenFolder> opener;
    };

    void work(std::size_t slot);
    // Takes queued work and does it: a batch of the folder this thread listed last, else a
    // folder to list when few batches wait, else the oldest batch of another folder; false
    // when there is none. A thread so checks mostly the files of folders it listed itself,
    // and the threads do not share one folder's descriptor (the system takes a reference to
    // it at each open) while they have folders of their own. Called and returns with the lock
    // held; `slot` is the thread's (0 for the calling thread).
    bool take_any(std::unique_lock<std::mutex>& lock, std::size_t slot);
    // Takes the next untaken batch of a folder, or its next subfolder to list (which must be
    // there). Called with the lock held.
    Batch& take_batch(Node& node);
    Taken take_folder(Node& parent);
    void check(std::unique_lock<std::mutex>& lock, Batch& batch);
    // Opens the folder from `opener` (the scan's folder: `opener` itself) and lists it.
    void list(std::unique_lock<std::mutex>& lock, Node& node, const std::string& name,
              std::shared_ptr<const OpenFolder> opener, std::size_t slot);
    // After a batch or a folder is done: wakes the delivering thread when it waits for it.
    void done(std::unique_lock<std::mutex>& lock, const void* item);
    void wait_for(std::unique_lock<std::mutex>& lock, const void* item);

    PdfScanSink& m_sink;
    const std::atomic<bool>& m_stop;
    std::size_t m_window;  // batches made and not yet delivered, at most, before a new listing
    std::mutex m_mutex;
    std::condition_variable m_work;  // work queued, or closing
    std::condition_variable m_done;  // the delivering thread's item is done
    const void* m_waiting_for = nullptr;
    std::deque<Node*> m_open;      // folders with untaken batches, oldest first
    std::vector<Node*> m_mine;     // per thread: the folder it listed last, while it has some
    std::vector<Node*> m_folders;  // folders with subfolders to take, the newest on top
    std::size_t m_undelivered = 0;
    bool m_closing = false;
    std::unique_ptr<Node> m_root;  // freed after the threads are joined
    std::string m_root_path;       // as asked for
    std::vector<std::thread> m_threads;
};

}  // namespace korvane
