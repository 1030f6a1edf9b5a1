#include "pdfscan/pdf_folder_walk.h"

#include <filesystem>
#include <memory>
#include <system_error>
#include <utility>

#include "pdfscan/pdf_check_pool.h"
#include "pdfscan/pdf_scan_result.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;

std::string with_separator(const std::string& folder) {
    if (!folder.empty() && folder.back() == kPathSeparator) return folder;
    return folder + kPathSeparator;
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

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Collects the check's rows without threads: check, deliver, next.
void walk(const std::string& folder, PdfScanSink& sink, const std::atomic<bool>& stop,
          PdfCheckPool* pool, const PdfErrorReporter& report) {
    std::vector<std::string> files, subfolders;
    list_folder(folder, "*.*", files, subfolders);
    for (std::string& path : files) {
        if (stop.load(std::memory_order_relaxed)) return;
        std::string name = file_name_of(path);
        if (!is_pdf_file_name(name)) continue;
        if (pool) {
            pool->submit(std::move(name), std::move(path));
            continue;
        }
        PdfScanResult record(path, report, &stop);
        record.Check();  // a failed check still shows its row, with the texts it wrote
        if (stop.load(std::memory_order_relaxed)) return;
        sink.add_row(make_row(std::move(name), record));
    }
    files.clear();
    files.shrink_to_fit();
    for (const std::string& sub : subfolders) {
        if (stop.load(std::memory_order_relaxed)) return;
        walk(sub, sink, stop, pool, report);
    }
}

}  // namespace

void list_folder(const std::string& folder, std::string_view pattern,
                 std::vector<std::string>& files, std::vector<std::string>& subfolders) {
    std::error_code ec;
    fs::directory_iterator it(fs::path(folder), fs::directory_options::none, ec);
    if (ec) return;
    const std::string prefix = with_separator(folder);
    std::vector<std::string> found_files, found_folders;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        std::string name = it->path().filename().string();
        if (name == "." || name == ".." || !wildcard_match(pattern, name)) continue;
        std::error_code type_ec;
        const fs::file_status own = it->symlink_status(type_ec);
        if (fs::is_directory(own)) {
            found_folders.push_back(prefix + name + kPathSeparator);
        } else if (fs::is_symlink(own)) {
            std::error_code target_ec;
            if (!fs::is_directory(it->status(target_ec))) found_files.push_back(prefix + name);
        } else {
            found_files.push_back(prefix + name);
        }
    }
    // A listing cut short by an error keeps what it found.
    for (auto& f : found_files) files.push_back(std::move(f));
    for (auto& d : found_folders) subfolders.push_back(std::move(d));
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
        walk(folder, sink, stop, nullptr, report);
        return;
    }
    PdfCheckPool pool(check_threads, sink, stop);
    walk(folder, sink, stop, &pool, report);
    pool.finish();
}

}  // namespace korvane
