// The folder walk of a PDF scan: list a folder, pick the PDF files, check them, make rows.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pdfscan/pdf_decoded_keywords.h"
#include "pdfscan/pdf_keywords.h"
#include "pdfscan/pdf_texts.h"
#include "platform/open_folder.h"

namespace korvane {

class PdfScanResult;

// What a scan could not do. The walk goes on past each of them (with the folder's siblings, or
// with the file's row left empty), and says each one through the sink, so that nothing it
// would have found is missed silently.
enum class ScanProblem {
    folder_unreadable,  // a folder cannot be opened or listed completely: no access, an I/O
                        // error, vanished, or no descriptor left for it
    file_missing,       // a *.pdf entry is gone, or a link to nothing
    file_unreadable,    // a *.pdf entry cannot be opened or read
    file_special,       // a *.pdf entry is a FIFO, socket or device: not read, its row stays empty
};

// The text that says a problem (the missing file's is the loader's "文件不存在！").
const char* scan_problem_text(ScanProblem problem);

// A folder on a scan's way down, shared by the rows of its files and by its subfolders: a row
// keeps its whole path as this reference and its name, so memory grows with the rows and not
// with the rows times the depth.
struct ScanFolder {
    ScanFolder(std::shared_ptr<const ScanFolder> parent_folder, std::string own_part)
        : parent(std::move(parent_folder)), part(std::move(own_part)) {}
    // Unlinks the chain above one level at a time: a deep tree's last reference must not
    // recurse once per level.
    ~ScanFolder();
    ScanFolder(const ScanFolder&) = delete;
    ScanFolder& operator=(const ScanFolder&) = delete;
    std::string text() const;  // the folder's whole path, with its final separator

    mutable std::shared_ptr<const ScanFolder> parent;  // null for the scan's folder
    std::string part;  // the scan's folder as it was asked for, or a name; with a separator
};

// A row's whole path: a folder reference and the file's name, or (for a file checked by its
// path) the path text itself.
class RowPath {
public:
    RowPath() = default;
    RowPath(std::string whole) : m_name(std::move(whole)) {}  // NOLINT: a path given whole
    RowPath(const char* whole) : m_name(whole) {}             // NOLINT
    RowPath(std::shared_ptr<const ScanFolder> folder, std::string name)
        : m_folder(std::move(folder)), m_name(std::move(name)) {}
    std::string text() const { return m_folder ? m_folder->text() + m_name : m_name; }
    bool operator==(const RowPath& other) const { return text() == other.text(); }

private:
    std::shared_ptr<const ScanFolder> m_folder;
    std::string m_name;
};

// One row of the result list: the file's name and the record's six texts, plus the full path.
// Texts hold the bytes as the check wrote them (the version may hold any byte of the file).
// The keyword table is counted only for a sink that wants it.
struct PdfScanRow {
    std::string name;
    std::string version;
    std::string object;
    std::string stream;
    std::string size;
    std::string javascript;
    std::string verdict;
    RowPath path;
    PdfKeywordCounts keywords;
    PdfDecodedKeywords decoded;  // only for a sink that wants it
    std::string line;            // what the sink's prepare_row made of the row, if anything
    bool operator==(const PdfScanRow&) const = default;
};

// Where a scan delivers its work. add_row, folder_listed and finished are called on the thread
// that started the scan; report_error and report_problem may be called on any thread that lists
// folders or checks files for it.
class PdfScanSink {
public:
    virtual ~PdfScanSink() = default;
    // The walk is about to start: empty the list.
    virtual void clear_rows() {}
    // One more file: its row belongs at the top of the list.
    virtual void add_row(PdfScanRow&& row) = 0;
    // Called on the thread that checked the file, as soon as its row is made and before
    // add_row takes it in the walk's order: per-row work of the sink's own (korvane-cli makes
    // its output line here, into row.line) then runs beside the other checks instead of after
    // them on the scan's own thread. May be called on several threads at once.
    virtual void prepare_row(PdfScanRow& row) const { (void)row; }
    // The loader's failure message ("文件不存在！", caption "系统错误") for a file that vanished
    // while it was being checked.
    virtual void report_error(const std::string& path, const char* text, const char* caption) {
        (void)path, (void)text, (void)caption;
    }
    // A folder or file the walk could not read, by its whole path (a folder's ends with a
    // separator, except the scan's own folder, given as it was asked for).
    virtual void report_problem(ScanProblem problem, const std::string& path) {
        (void)problem, (void)path;
    }
    // One more folder has been listed (for a running count; called on the scan's own thread).
    virtual void folder_listed() {}
    // The walk has ended, completely or because it was asked to stop.
    virtual void finished(bool stopped) { (void)stopped; }
    // Whether the rows should carry the keyword table (counted by the check, on its thread).
    virtual bool wants_keywords() const { return false; }
    // Whether they should carry the table over the decoded streams as well.
    virtual bool wants_decoded() const { return false; }
};

// Lists one folder (no recursion) in the order the file system returns the entries. Entries
// matching `pattern` ("*.*" and "*" match every entry; otherwise "*" and "?" wildcards) go to
// `subfolders` as folder + separator + name + separator when they are folders, else to `files`
// as folder + separator + name. A link to a folder is left out (the walk never follows one);
// any other link, and FIFOs and devices, are file entries. A folder that cannot be listed
// leaves both arrays unchanged. `stop`, when given, is checked before every entry.
void list_folder(const std::string& folder, std::string_view pattern,
                 std::vector<std::string>& files, std::vector<std::string>& subfolders,
                 const std::atomic<bool>* stop = nullptr);

// "*.*" and "*" match every entry; otherwise "*" and "?" are wildcards.
bool wildcard_match(std::string_view pattern, std::string_view name);

// Finds the last `ch` in `text`, not looking at its first character; when found, copies the
// part after it into `out` and returns true, otherwise leaves `out` alone and returns false.
bool split_at_last(std::string_view text, char ch, std::string& out);

// The name of a file path without its folder ("/x.pdf" directly under the root is "x.pdf").
std::string file_name_of(std::string_view path);

// Whether a file name has the extension "pdf" in any mix of cases (".pdf" has no extension).
bool is_pdf_file_name(std::string_view name);

// The row a checked record shows (its path the record's, unless one is given).
PdfScanRow make_row(std::string name, const PdfScanResult& record);
PdfScanRow make_row(std::string name, const PdfScanResult& record, RowPath path);

// Checks the *.pdf entry `name` (of kind `kind`) of an open folder, `where` being that folder on
// the scan's way, and makes its row. A special entry is not read. A failure is said through the
// sink; none when the check was stopped.
PdfScanRow check_entry(std::shared_ptr<const OpenFolder> folder,
                       std::shared_ptr<const ScanFolder> where, std::string name, EntryKind kind,
                       PdfScanSink& sink, const std::atomic<bool>& stop);

// Depth-first walk: all files of a folder in listing order, then each subfolder. Every PDF file
// is checked and its row delivered to the sink; links to folders are not followed. `stop` is
// polled before every listed entry, before every file and subfolder, and while a file is read.
// Folders and files are reached relative to their open parent folder, so a tree whose paths
// exceed the system's path limit is walked completely; rows carry the whole path. The walk
// keeps an explicit stack (no recursion: any depth fits) of the folders that still have
// subfolders to walk, and one path buffer: memory grows linearly with the depth, and a folder
// is closed as soon as its last subfolder is open, so a chain of folders holds two descriptors
// however deep it goes. Rows share their folders' references, so all the rows of a scan take
// memory linear in their number. With `check_threads` above 1 that many threads list the folders
// and check the files (in batches), while the rows still arrive in the walk's order.
void scan_folder(const std::string& folder, PdfScanSink& sink, const std::atomic<bool>& stop,
                 int check_threads = 1);

}  // namespace korvane
