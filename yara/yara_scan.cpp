#include "yara/yara_scan.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <new>
#include <thread>
#include <utility>

#include "platform/file_io.h"
#include "platform/open_folder.h"
#include "yara/yara_texts.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#endif

namespace korvane {
namespace {

// One file to scan: an entry of an open folder (reached relative to it, however deep), or a
// path given by the caller (folder null).
struct ScanJob {
    std::shared_ptr<const OpenFolder> folder;
    std::string name;
    std::string path;
};

// Serialises the sink and keeps the totals.
class SinkGate {
public:
    explicit SinkGate(YaraScanSink& sink) : m_sink(sink) {}
    void problem(YaraProblem p, const std::string& path) {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (is_scan_error(p)) ++m_totals.errors;
        m_sink.report_problem(p, path);
    }
    void scanned(YaraFileResult&& result) {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_totals.scanned;
        if (!result.matches.empty()) {
            ++m_totals.matched;
            m_sink.file_matched(std::move(result));
        }
        m_sink.progress(m_totals.scanned, m_totals.matched);
    }
    YaraScanTotals totals() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_totals;
    }

private:
    YaraScanSink& m_sink;
    std::mutex m_mutex;
    YaraScanTotals m_totals;
};

// Scans a buffer and says what the outcome means.
void deliver(YaraScanOutcome&& outcome, std::string path, SinkGate& gate) {
    switch (outcome.status) {
    case YaraScanStatus::stopped: return;  // a cut-off file is neither a result nor a problem
    case YaraScanStatus::timeout: gate.problem(YaraProblem::timeout, path); break;
    case YaraScanStatus::too_many_matches: gate.problem(YaraProblem::too_many_matches, path); break;
    case YaraScanStatus::failed: gate.problem(YaraProblem::scan_failed, path); break;
    case YaraScanStatus::ok: break;
    }
    gate.scanned(YaraFileResult{std::move(path), std::move(outcome.matches)});
}

// A thread's read buffer, kept from file to file: a fresh block per file would cost its page
// faults every time, which is most of the difference to scanning a mapping of the file. A block
// grown for an unusually large file is given back afterwards.
class ReadBuffer {
public:
    std::uint8_t* reserve(std::size_t size) {
        if (size > m_capacity || !m_block) {
            m_block.reset();
            m_block.reset(new (std::nothrow) std::uint8_t[size ? size : 1]);
            m_capacity = m_block ? size : 0;
        }
        return m_block.get();
    }
    void trim() {
        if (m_capacity > kKeptBytes) {
            m_block.reset();
            m_capacity = 0;
        }
    }

private:
    static constexpr std::size_t kKeptBytes = std::size_t{64} << 20;
    std::unique_ptr<std::uint8_t[]> m_block;
    std::size_t m_capacity = 0;
};

#ifndef _WIN32
enum class ReadOutcome { ok, unreadable, special };

// Reads a regular file's bytes as its length was when opened (a file that shrinks meanwhile
// gives what was there). An entry of a walked folder is opened without following a link (one
// put in place since the listing is refused), and nothing but a regular file is read: the open
// itself does not wait on a FIFO.
ReadOutcome read_file(const ScanJob& job, ReadBuffer& buffer, const std::uint8_t*& data,
                      std::size_t& size) {
    const int dir = job.folder ? static_cast<int>(job.folder->handle()) : AT_FDCWD;
    const char* name = job.folder ? job.name.c_str() : job.path.c_str();
    const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | (job.folder ? O_NOFOLLOW : 0);
    const int fd = ::openat(dir, name, flags);
    if (fd < 0) return ReadOutcome::unreadable;
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat info {};
    if (::fstat(fd, &info) != 0) return ReadOutcome::unreadable;
    if (!S_ISREG(info.st_mode)) return ReadOutcome::special;
    if (info.st_size < 0 || static_cast<std::uint64_t>(info.st_size) > SIZE_MAX)
        return ReadOutcome::unreadable;
    const auto want = static_cast<std::size_t>(info.st_size);
    std::uint8_t* block = buffer.reserve(want);
    if (!block) return ReadOutcome::unreadable;  // no memory for a file this large
    std::size_t got = 0;
    while (got < want) {
        const ssize_t n = ::read(fd, block + got, std::min<std::size_t>(want - got, 1u << 30));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return ReadOutcome::unreadable;
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    data = block;
    size = got;
    return ReadOutcome::ok;
}
#endif

void scan_job(ScanJob& job, YaraScanner& scanner, ReadBuffer& buffer, SinkGate& gate,
              const std::atomic<bool>& stop) {
#ifndef _WIN32
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    const ReadOutcome read = read_file(job, buffer, data, size);
    job.folder.reset();
    if (stop.load(std::memory_order_relaxed)) return;
    if (read != ReadOutcome::ok) {
        gate.problem(
            read == ReadOutcome::special ? YaraProblem::file_special : YaraProblem::file_unreadable,
            job.path);
        return;
    }
    deliver(scanner.scan(data, size, &stop), std::move(job.path), gate);
    buffer.trim();
#else
    (void)buffer;
    ReadOptions read;
    read.streams = false;  // a FIFO that turned up in place of a file is refused, never waited on
    ReadResult file = job.folder
                          ? read_whole_file_at(job.folder->handle(), job.name, job.path, read)
                          : read_whole_file(job.path, read);
    job.folder.reset();
    if (stop.load(std::memory_order_relaxed)) return;
    if (file.status != ReadStatus::ok) {
        gate.problem(YaraProblem::file_unreadable, job.path);
        return;
    }
    deliver(scanner.scan(file.bytes.get(), file.bytes.size(), &stop), std::move(job.path), gate);
#endif
}

// The worker threads, fed by the walk through a bounded queue.
class ScanPool {
public:
    ScanPool(int threads, const std::shared_ptr<const YaraRules>& rules,
             const YaraScanSettings& settings, SinkGate& gate, const std::atomic<bool>& stop)
        : m_gate(gate), m_stop(stop), m_limit(static_cast<std::size_t>(threads) * 4) {
        for (int i = 0; i < threads; ++i)
            m_threads.emplace_back([this, rules, settings] { run(rules, settings); });
    }
    ~ScanPool() { finish(); }

    void submit(ScanJob&& job) {
        std::unique_lock<std::mutex> lock(m_mutex);
        // A bounded queue keeps memory flat (each job may hold a folder descriptor) however
        // large the tree.
        m_space.wait(lock, [this] { return m_jobs.size() < m_limit || m_stop.load(); });
        if (m_stop.load()) return;
        m_jobs.push_back(std::move(job));
        m_work.notify_one();
    }

    void finish() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_closing = true;
        }
        m_work.notify_all();
        for (std::thread& t : m_threads) t.join();
        m_threads.clear();
    }

private:
    void run(std::shared_ptr<const YaraRules> rules, YaraScanSettings settings) {
        YaraScanner scanner(std::move(rules), settings);
        ReadBuffer buffer;
        for (;;) {
            ScanJob job;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_work.wait(lock, [this] { return !m_jobs.empty() || m_closing; });
                if (m_jobs.empty()) return;
                job = std::move(m_jobs.front());
                m_jobs.pop_front();
            }
            m_space.notify_one();
            if (m_stop.load(std::memory_order_relaxed)) continue;  // drain without scanning
            if (!scanner.ok()) {
                m_gate.problem(YaraProblem::scan_failed, job.path);
                continue;
            }
            scan_job(job, scanner, buffer, m_gate, m_stop);
        }
    }

    SinkGate& m_gate;
    const std::atomic<bool>& m_stop;
    const std::size_t m_limit;
    std::mutex m_mutex;
    std::condition_variable m_work;
    std::condition_variable m_space;
    std::deque<ScanJob> m_jobs;
    bool m_closing = false;
    std::vector<std::thread> m_threads;
};

// Hands every file to `scan_file`, depth-first, with an explicit stack: any depth fits, and a
// folder is closed once its last subfolder is open.
template <class ScanFile>
void walk_folder(const std::string& root, SinkGate& gate, const std::atomic<bool>& stop,
                 ScanFile&& scan_file) {
    struct Pending {
        std::shared_ptr<const OpenFolder> folder;
        std::string path;  // with its final separator
        std::vector<std::string> subfolders;
        std::size_t next = 0;
    };
    auto with_separator = [](std::string p) {
        if (p.empty() || p.back() != kPathSeparator) p += kPathSeparator;
        return p;
    };
    std::vector<Pending> stack;
    auto visit = [&](std::shared_ptr<const OpenFolder> folder, const std::string& path,
                     const std::string& said) {
        std::vector<FolderEntry> entries;
        if (!folder->list(entries, &stop) && !stop.load())
            gate.problem(YaraProblem::folder_unreadable, said);
        Pending pending{folder, path, {}, 0};
        for (FolderEntry& e : entries) {
            if (stop.load(std::memory_order_relaxed)) return;
            switch (e.kind) {
            case EntryKind::folder: pending.subfolders.push_back(std::move(e.name)); break;
            case EntryKind::file: scan_file(ScanJob{folder, e.name, path + e.name}); break;
            case EntryKind::special: gate.problem(YaraProblem::file_special, path + e.name); break;
            // Links are never followed: a tree from a sample may point anywhere, or at itself.
            case EntryKind::folder_link:
            case EntryKind::file_link:
            case EntryKind::dangling_link: break;
            }
        }
        if (!pending.subfolders.empty()) stack.push_back(std::move(pending));
    };

    auto root_folder = OpenFolder::open(root);
    if (!root_folder) {
        gate.problem(YaraProblem::folder_unreadable, root);
        return;
    }
    visit(std::move(root_folder), with_separator(root), root);
    while (!stack.empty() && !stop.load(std::memory_order_relaxed)) {
        Pending& top = stack.back();
        const std::string name = std::move(top.subfolders[top.next++]);
        std::string path = top.path + name + kPathSeparator;
        std::shared_ptr<const OpenFolder> parent = top.folder;
        if (top.next == top.subfolders.size()) stack.pop_back();
        auto child = parent->open_child(name);
        parent.reset();
        if (!child) {
            gate.problem(YaraProblem::folder_unreadable, path);
            continue;
        }
        visit(std::move(child), path, path);
    }
}

enum class PathKind { folder, file, special, missing };

PathKind kind_of_path(const std::string& path) {
#ifndef _WIN32
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return PathKind::missing;
    if (S_ISDIR(info.st_mode)) return PathKind::folder;
    return S_ISREG(info.st_mode) ? PathKind::file : PathKind::special;
#else
    return OpenFolder::open(path) ? PathKind::folder : PathKind::file;
#endif
}

}  // namespace

const char* yara_problem_text(YaraProblem problem) {
    switch (problem) {
    case YaraProblem::folder_unreadable: return kYaraFolderUnreadableText;
    case YaraProblem::file_unreadable: return kYaraFileUnreadableText;
    case YaraProblem::file_special: return kYaraNotRegularFileText;
    case YaraProblem::timeout: return kYaraTimeoutText;
    case YaraProblem::too_many_matches: return kYaraTooManyMatchesText;
    case YaraProblem::scan_failed: return kYaraScanErrorText;
    }
    return kYaraScanErrorText;
}

bool is_scan_error(YaraProblem problem) {
    return problem != YaraProblem::too_many_matches;
}

YaraScanTotals yara_scan_paths(std::shared_ptr<const YaraRules> rules,
                               const std::vector<std::string>& paths,
                               const YaraScanOptions& options, YaraScanSink& sink,
                               const std::atomic<bool>& stop) {
    SinkGate gate(sink);
    const int threads = options.threads < 1 ? 1 : options.threads;
    std::unique_ptr<ScanPool> pool;
    std::unique_ptr<YaraScanner> own;  // one thread: the walk scans itself, with one scanner
    ReadBuffer buffer;
    if (threads > 1)
        pool = std::make_unique<ScanPool>(threads, rules, options.settings, gate, stop);
    else
        own = std::make_unique<YaraScanner>(rules, options.settings);
    auto scan_file = [&](ScanJob&& job) {
        if (pool) {
            pool->submit(std::move(job));
        } else if (!own->ok()) {
            gate.problem(YaraProblem::scan_failed, job.path);
        } else {
            scan_job(job, *own, buffer, gate, stop);
        }
    };
    for (const std::string& path : paths) {
        if (stop.load()) break;
        switch (kind_of_path(path)) {
        case PathKind::folder: walk_folder(path, gate, stop, scan_file); break;
        case PathKind::file: scan_file(ScanJob{nullptr, {}, path}); break;
        case PathKind::special: gate.problem(YaraProblem::file_special, path); break;
        case PathKind::missing: gate.problem(YaraProblem::file_unreadable, path); break;
        }
    }
    if (pool) pool->finish();
    YaraScanTotals totals = gate.totals();
    totals.stopped = stop.load();
    return totals;
}

YaraScanTotals yara_scan_buffer(std::shared_ptr<const YaraRules> rules, const std::string& path,
                                const std::uint8_t* data, std::size_t size,
                                const YaraScanOptions& options, YaraScanSink& sink,
                                const std::atomic<bool>& stop) {
    SinkGate gate(sink);
    YaraScanner scanner(std::move(rules), options.settings);
    if (!scanner.ok())
        gate.problem(YaraProblem::scan_failed, path);
    else
        deliver(scanner.scan(data, size, &stop), path, gate);
    YaraScanTotals totals = gate.totals();
    totals.stopped = stop.load();
    return totals;
}

}  // namespace korvane
