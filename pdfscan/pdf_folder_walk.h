// The folder walk of a PDF scan: list a folder, pick the PDF files, check them, make rows.
#pragma once

#include <atomic>
#include <string>
#include <string_view>
#include <vector>

#include "pdfscan/pdf_texts.h"

namespace korvane {

class PdfScanResult;

// Said through the sink's report_error (caption "系统错误") for a folder of the tree that cannot
// be listed, or only in part (no access, an I/O error, vanished): the walk goes on with its
// siblings, but the files it would have held are not missed silently.

#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

// One row of the result list: the file's name and the record's six texts, plus the full path.
// Texts hold the bytes as the check wrote them (the version may hold any byte of the file).
struct PdfScanRow {
    std::string name;
    std::string version;
    std::string object;
    std::string stream;
    std::string size;
    std::string javascript;
    std::string verdict;
    std::string path;
    bool operator==(const PdfScanRow&) const = default;
};

// Where a scan delivers its work. add_row and finished are called on the thread that walks;
// report_error may be called on any thread that runs a check.
class PdfScanSink {
public:
    virtual ~PdfScanSink() = default;
    // The walk is about to start: empty the list.
    virtual void clear_rows() {}
    // One more file: its row belongs at the top of the list.
    virtual void add_row(PdfScanRow&& row) = 0;
    // The loader's failure message ("文件不存在！", caption "系统错误"), or kFolderUnreadableText
    // with the folder's path.
    virtual void report_error(const std::string& path, const char* text, const char* caption) {
        (void)path, (void)text, (void)caption;
    }
    // The walk has ended, completely or because it was asked to stop.
    virtual void finished(bool stopped) { (void)stopped; }
};

// Lists one folder (no recursion) in the order the file system returns the entries. Entries
// matching `pattern` ("*.*" and "*" match every entry; otherwise "*" and "?" wildcards) go to
// `subfolders` as folder + separator + name + separator when they are folders, else to `files`
// as folder + separator + name. A symbolic link is never a subfolder, so the walk cannot loop;
// a link to a folder is left out, any other link (to a file, or dangling) is a file entry.
// A folder that cannot be listed leaves both arrays unchanged. `stop`, when given, is checked
// before every entry, so that even a huge folder ends a stopped scan at once.
void list_folder(const std::string& folder, std::string_view pattern,
                 std::vector<std::string>& files, std::vector<std::string>& subfolders,
                 const std::atomic<bool>* stop = nullptr);

// Finds the last `ch` in `text`, not looking at its first character; when found, copies the
// part after it into `out` and returns true, otherwise leaves `out` alone and returns false.
bool split_at_last(std::string_view text, char ch, std::string& out);

// The name of a file path without its folder ("/x.pdf" directly under the root is "x.pdf").
std::string file_name_of(std::string_view path);

// Whether a file name has the extension "pdf" in any mix of cases (".pdf" has no extension).
bool is_pdf_file_name(std::string_view name);

// The row a checked record shows.
PdfScanRow make_row(std::string name, const PdfScanResult& record);

// Depth-first walk: all files of a folder in listing order, then each subfolder. Every PDF file
// is checked and its row delivered to the sink. `stop` is polled before every listed entry,
// before every file and while a file is read. Folders and files are reached relative to their open parent folder, so a tree
// whose paths exceed the system's path limit is walked completely; rows carry the whole path. With `check_threads` above 1 that many threads run the checks while the rows
// still arrive in the walk's order.
void scan_folder(const std::string& folder, PdfScanSink& sink, const std::atomic<bool>& stop,
                 int check_threads = 1);

}  // namespace korvane
