#include "pdfscan/pdf_folder_walk.h"

#include <memory>
#include <utility>

#include "platform/open_folder.h"
#include "pdfscan/pdf_check_pool.h"
#include "pdfscan/pdf_scan_result.h"

namespace korvane {
namespace {

std::string with_separator(const std::string& folder) {
    if (!folder.empty() && folder.back() == kPathSeparator) return folder;
    return folder + kPathSeparator;
}

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

void report_unreadable(const PdfErrorReporter& report, const std::string& folder) {
    report(folder, kFolderUnreadableText, kSystemErrorCaption);
}

// Checks every PDF file of one open folder, then walks its subfolders. Files are reached
// relative to the folder, so no depth of the tree is out of reach.
void walk(const std::shared_ptr<const OpenFolder>& folder, const std::string& folder_path, PdfScanSink& sink,
          const std::atomic<bool>& stop, PdfCheckPool* pool, const PdfErrorReporter& report) {
    std::vector<FolderEntry> entries;
    if (!folder->list(entries, &stop)) report_unreadable(report, folder_path);
    const std::string prefix = with_separator(folder_path);
    std::vector<std::string> subfolders;
    for (FolderEntry& entry : entries) {
        if (entry.kind == EntryKind::folder) {
            subfolders.push_back(std::move(entry.name));
            continue;
        }
        if (entry.kind == EntryKind::folder_link) continue;  // never followed, so no loop
        if (stop.load(std::memory_order_relaxed)) return;
        if (!is_pdf_file_name(entry.name)) continue;
        std::string path = prefix + entry.name;
        if (pool) {
            pool->submit(folder, std::move(entry.name), std::move(path));
            continue;
        }
        PdfScanResult record(folder, entry.name, std::move(path), report, &stop);
        record.Check();  // a failed check still shows its row, with the texts it wrote
        if (stop.load(std::memory_order_relaxed)) return;
        sink.add_row(make_row(std::move(entry.name), record));
    }
    entries.clear();
    entries.shrink_to_fit();
    for (const std::string& name : subfolders) {
        if (stop.load(std::memory_order_relaxed)) return;
        std::string path = prefix + name + kPathSeparator;
        if (auto sub = folder->open_child(name)) {
            walk(sub, path, sink, stop, pool, report);
        } else {
            report_unreadable(report, path);
        }
    }
}

// The walk from a folder given by its path; a folder that cannot be opened is reported.
void walk_from(const std::string& folder, PdfScanSink& sink, const std::atomic<bool>& stop,
               PdfCheckPool* pool, const PdfErrorReporter& report) {
    if (auto root = OpenFolder::open(folder)) {
        walk(root, folder, sink, stop, pool, report);
    } else {
        report_unreadable(report, folder);
    }
}

}  // namespace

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

PdfScanRow make_row(std::string name, const PdfScanResult& record) {
    return PdfScanRow{std::move(name),         record.version_text,    record.object_text,
                      record.stream_text,      record.xref_text,       record.javascript_text,
                      record.verdict_text,     record.path};
}

void scan_folder(const std::string& folder, PdfScanSink& sink, const std::atomic<bool>& stop,
                 int check_threads) {
    PdfErrorReporter report = [&sink](const std::string& path, const char* text,
                                      const char* caption) {
        sink.report_error(path, text, caption);
    };
    if (check_threads <= 1) {
        walk_from(folder, sink, stop, nullptr, report);
        return;
    }
    PdfCheckPool pool(check_threads, sink, stop);
    walk_from(folder, sink, stop, &pool, report);
    pool.finish();
}

}  // namespace korvane
