#include "pdfscan/pdf_folder_walk.h"

#include <memory>
#include <utility>

#include "pdfscan/pdf_check_pool.h"
#include "pdfscan/pdf_scan_result.h"
#include "platform/open_folder.h"

namespace korvane {
namespace {

char ascii_lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The folder's path ending with one separator, ready for an entry's name.
std::string with_final_separator(std::string path) {
    if (path.empty() || path.back() != kPathSeparator) path += kPathSeparator;
    return path;
}

// One folder on the walk's stack: open, with subfolders still to walk.
struct PendingFolder {
    std::shared_ptr<const OpenFolder> folder;
    std::shared_ptr<const ScanFolder> where;
    std::size_t path_size;                // the path buffer's length inside it, separator included
    std::vector<std::string> subfolders;  // in listing order
    std::size_t next = 0;
};

class FolderWalk {
public:
    FolderWalk(PdfScanSink& sink, const std::atomic<bool>& stop) : m_sink(sink), m_stop(stop) {}

    void run(const std::string& root) {
        auto folder = OpenFolder::open(root);
        if (!folder) {
            m_sink.report_problem(ScanProblem::folder_unreadable, root);
            return;
        }
        m_path = with_final_separator(root);
        if (!visit(std::move(folder), std::make_shared<const ScanFolder>(nullptr, m_path), root))
            return;
        while (!m_stack.empty()) {
            if (stopped()) return;
            PendingFolder& top = m_stack.back();
            std::string name = std::move(top.subfolders[top.next++]);
            m_path.resize(top.path_size);
            std::shared_ptr<const OpenFolder> parent = top.folder;
            std::shared_ptr<const ScanFolder> where = top.where;
            // After its last subfolder a folder is needed only to open that one. Dropped now,
            // the stack holds only folders with work left, and a chain of folders holds no
            // descriptor per level.
            if (top.next == top.subfolders.size()) m_stack.pop_back();
            m_path += name;
            m_path += kPathSeparator;
            auto child = parent->open_child(name);
            parent.reset();
            if (!child) {
                m_sink.report_problem(ScanProblem::folder_unreadable, m_path);
                continue;
            }
            auto child_where =
                std::make_shared<const ScanFolder>(std::move(where), name + kPathSeparator);
            if (!visit(std::move(child), std::move(child_where), m_path)) return;
        }
    }

private:
    bool stopped() const { return m_stop.load(std::memory_order_relaxed); }

    // Checks the PDF files of the folder whose path (with its separator) is in m_path, and puts
    // it on the stack when it has subfolders. False when the scan was stopped.
    bool visit(std::shared_ptr<const OpenFolder> folder, std::shared_ptr<const ScanFolder> where,
               const std::string& said_path) {
        std::vector<FolderEntry> entries;
        if (!folder->list(entries, &m_stop) && !stopped())
            m_sink.report_problem(ScanProblem::folder_unreadable, said_path);
        m_sink.folder_listed();
        PendingFolder pending{folder, where, m_path.size(), {}, 0};
        for (FolderEntry& entry : entries) {
            if (entry.kind == EntryKind::folder) {
                pending.subfolders.push_back(std::move(entry.name));
                continue;
            }
            if (entry.kind == EntryKind::folder_link) continue;  // never followed: no loops
            if (stopped()) return false;
            if (!is_pdf_file_name(entry.name)) continue;
            PdfScanRow row =
                check_entry(folder, where, std::move(entry.name), entry.kind, m_sink, m_stop);
            if (stopped()) return false;
            m_sink.add_row(std::move(row));
        }
        if (!pending.subfolders.empty()) m_stack.push_back(std::move(pending));
        return true;
    }

    PdfScanSink& m_sink;
    const std::atomic<bool>& m_stop;
    std::string m_path;  // the folder being walked, separator included: one buffer for all depths
    std::vector<PendingFolder> m_stack;
};

}  // namespace

void list_folder(const std::string& folder, std::string_view pattern,
                 std::vector<std::string>& files, std::vector<std::string>& subfolders,
                 const std::atomic<bool>* stop) {
    std::vector<FolderEntry> entries;
    // A listing cut short by an error keeps what it found.
    list_folder_entries(folder, entries, stop);
    const std::string prefix = with_final_separator(folder);
    for (const FolderEntry& e : entries) {
        if (e.kind != EntryKind::folder && e.kind != EntryKind::folder_link &&
            wildcard_match(pattern, e.name))
            files.push_back(prefix + e.name);
    }
    for (const FolderEntry& e : entries) {
        if (e.kind == EntryKind::folder && wildcard_match(pattern, e.name))
            subfolders.push_back(prefix + e.name + kPathSeparator);
    }
}

bool wildcard_match(std::string_view pattern, std::string_view name) {
    if (pattern == "*.*" || pattern == "*") return true;  // every entry, dotted or not
    std::size_t p = 0, n = 0, star = std::string_view::npos, resume = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
            ++p, ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = n;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

bool split_at_last(std::string_view text, char ch, std::string& out) {
    for (std::size_t i = text.size(); i > 1; --i) {
        if (text[i - 1] == ch) {
            out.assign(text.substr(i));
            return true;
        }
    }
    return false;
}

std::string file_name_of(std::string_view path) {
    std::string name;
    if (split_at_last(path, kPathSeparator, name)) return name;
    // The first character is not looked at so that names like ".pdf" keep no extension; a
    // path directly under the root still has its name after that first separator.
    if (!path.empty() && path.front() == kPathSeparator) return std::string(path.substr(1));
    return std::string(path);
}

bool is_pdf_file_name(std::string_view name) {
    std::string extension;
    if (!split_at_last(name, '.', extension) || extension.size() != 3) return false;
    return ascii_lower(extension[0]) == 'p' && ascii_lower(extension[1]) == 'd' &&
           ascii_lower(extension[2]) == 'f';
}

const char* scan_problem_text(ScanProblem problem) {
    switch (problem) {
    case ScanProblem::folder_unreadable: return kFolderUnreadableText;
    case ScanProblem::file_missing: return kFileMissingText;
    case ScanProblem::file_unreadable: return kFileUnreadableText;
    case ScanProblem::file_special: return kNotRegularFileText;
    }
    return kFileUnreadableText;
}

ScanFolder::~ScanFolder() {
    std::shared_ptr<const ScanFolder> up = std::move(parent);
    // While this is the last reference to the level above, take that level's own parent first,
    // so that destroying it recurses no further.
    while (up && up.use_count() == 1) {
        std::shared_ptr<const ScanFolder> next = std::move(up->parent);
        up = std::move(next);
    }
}

std::string ScanFolder::text() const {
    std::size_t length = 0;
    for (const ScanFolder* f = this; f; f = f->parent.get()) length += f->part.size();
    std::string path(length, '\0');
    for (const ScanFolder* f = this; f; f = f->parent.get()) {
        length -= f->part.size();
        path.replace(length, f->part.size(), f->part);
    }
    return path;
}

PdfScanRow make_row(std::string name, const PdfScanResult& record, RowPath path) {
    return PdfScanRow{std::move(name),
                      record.version_text,
                      record.object_text,
                      record.stream_text,
                      record.xref_text,
                      record.javascript_text,
                      record.verdict_text,
                      std::move(path),
                      record.keywords,
                      record.decoded,
                      {}};
}

PdfScanRow make_row(std::string name, const PdfScanResult& record) {
    return make_row(std::move(name), record, RowPath(record.path));
}

PdfScanRow check_entry(std::shared_ptr<const OpenFolder> folder,
                       std::shared_ptr<const ScanFolder> where, std::string name, EntryKind kind,
                       PdfScanSink& sink, const std::atomic<bool>& stop) {
    // The whole path is made only for a message: making it for every file would cost the
    // depth of the tree per file. The row keeps the folder's reference.
    RowPath row_path(where, name);
    PdfScanResult record(std::move(folder), name, std::string(), {}, &stop);
    if (kind == EntryKind::special) {
        // Reading a FIFO or device could block or never end: its row stays empty.
        sink.report_problem(ScanProblem::file_special, row_path.text());
        PdfScanRow row = make_row(std::move(name), record, std::move(row_path));
        sink.prepare_row(row);
        return row;
    }
    record.count_keywords = sink.wants_keywords();
    record.count_decoded = sink.wants_decoded();
    record.Check();  // a failed check still shows its row, with the texts it wrote
    if (record.failure == PdfCheckFailure::missing)
        sink.report_problem(ScanProblem::file_missing, row_path.text());
    if (record.failure == PdfCheckFailure::unreadable)
        sink.report_problem(ScanProblem::file_unreadable, row_path.text());
    PdfScanRow row = make_row(std::move(name), record, std::move(row_path));
    sink.prepare_row(row);
    return row;
}

void scan_folder(const std::string& folder, PdfScanSink& sink, const std::atomic<bool>& stop,
                 int check_threads) {
    if (check_threads <= 1) {
        FolderWalk(sink, stop).run(folder);
        return;
    }
    PdfCheckPool pool(check_threads, sink, stop);
    if (pool.threads_walking() <= 1) {
        FolderWalk(sink, stop).run(folder);
        return;
    }
    pool.run(folder);
}

}  // namespace korvane
