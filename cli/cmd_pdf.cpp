// korvane-cli pdfcheck FILE... and pdfscan DIR [--keywords] [--format tsv|csv|json]: the PDF
// scanner's check and folder walk for terminals, printing the rows the scan dialog would list,
// with --keywords followed by the keyword table's twenty columns.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#ifdef _WIN32
#include <io.h>
#define KORVANE_ISATTY _isatty
#define KORVANE_STDERR_FD 2
#else
#include <unistd.h>
#define KORVANE_ISATTY isatty
#define KORVANE_STDERR_FD STDERR_FILENO
#endif

#include "cli/commands.h"
#include "cli/output.h"
#include "cli/path_list.h"
#include "cli/pdf_keyword_fields.h"
#include "cli/row_format.h"
#include "pdfscan/pdf_folder_walk.h"
#include "pdfscan/pdf_scan_result.h"
#include "pdfscan/pdf_scan_worker.h"
#include "pdfscan/pdf_texts.h"
#include "platform/text_escape.h"
#include "platform/translation.h"

namespace korvane {

namespace {

// What a command prints: the format, the path column (pdfscan only) and the keyword columns.
struct RowLayout {
    std::string format = "tsv";
    bool with_path = false;
    bool keywords = false;
    bool decoded = false;  // with keywords: the table over the decoded streams as well
};

std::vector<std::string> headings(const RowLayout& layout) {
    std::vector<std::string> h(std::begin(korvane::kPdfColumnHeadings),
                               std::end(korvane::kPdfColumnHeadings));
    if (layout.with_path) h.push_back(korvane::kPdfPathHeading);
    return h;
}

std::vector<std::string> fields_of(const PdfScanRow& r, const RowLayout& layout) {
    std::vector<std::string> f = {r.name, r.version,    r.object, r.stream,
                                  r.size, r.javascript, r.verdict};
    if (layout.with_path) f.push_back(r.path.text());
    // Control bytes, non-UTF-8 and backslashes as \xHH, so every backslash begins an escape
    // (a Windows path keeps its separators). Applied once, here, for all three formats.
    for (std::string& s : f) s = escape_field(s, korvane::kPathSeparator == '\\');
    return f;
}

std::string heading_line(const RowLayout& layout) {
    std::vector<std::string> h = headings(layout);
    if (layout.keywords) {
        const std::vector<std::string> k = keyword_headings();
        h.insert(h.end(), k.begin(), k.end());
    }
    if (layout.decoded) {
        const std::vector<std::string> d = decoded_headings();
        h.insert(h.end(), d.begin(), d.end());
    }
    for (std::string& heading : h) heading = ui_text(heading);  // json keys stay as they are
    return layout.format == "csv" ? csv_line(h) : tsv_line(h);
}

// One row as a tsv or csv line, or as a json object on one line.
std::string row_text(const PdfScanRow& r, const RowLayout& layout) {
    std::vector<std::string> f = fields_of(r, layout);
    if (layout.format == "json") {
        const std::vector<std::string> keys = headings(layout);
        nlohmann::ordered_json row = nlohmann::ordered_json::object();
        for (std::size_t i = 0; i < f.size(); ++i) row[keys[i]] = f[i];
        if (layout.keywords) add_keyword_values(row, r.keywords);
        if (layout.decoded) add_decoded_values(row, r.decoded);
        return json_row(row);
    }
    // The check's own texts, the version's "版本未知" and the verdict, in the chosen language.
    f[1] = ui_text(f[1]);
    f[6] = ui_text(f[6]);
    if (layout.keywords) {
        const std::vector<std::string> k = keyword_cells(r.keywords);
        f.insert(f.end(), k.begin(), k.end());
    }
    if (layout.decoded) {
        const std::vector<std::string> d = decoded_cells(r.decoded);
        f.insert(f.end(), d.begin(), d.end());
    }
    return layout.format == "csv" ? csv_line(f) : tsv_line(f);
}

// A json array written row by row: [ one row object a line ], or [] without rows.
class JsonArray {
public:
    void add(Output& out, const std::string& row) {
        out.append(m_rows++ == 0 ? "[\n  " : ",\n  ");
        out.append(row);
    }
    void close(Output& out) { out.append(m_rows == 0 ? "[]\n" : "\n]\n"); }

private:
    std::size_t m_rows = 0;
};

// The decoded table reads the whole file into memory; said where that memory could not be had.
constexpr char kDecodedNotCounted[] =
    "the decoded table was not counted: no memory to hold the file";

void print_error(const std::string& path, const char* text) {
    std::fprintf(stderr, "%s: %s\n", escape_text(path).c_str(), ui_text(text));
}

// Collects the rows' lines (in examining order) and keeps the progress line up to date. Each
// line is made on the thread that checked its file; the scan's own thread only keeps it.
class CollectingSink : public korvane::PdfScanSink {
public:
    CollectingSink(bool progress, const RowLayout& layout)
        : m_progress(progress), m_layout(layout) {}
    bool wants_keywords() const override { return m_layout.keywords; }
    bool wants_decoded() const override { return m_layout.decoded; }
    void prepare_row(PdfScanRow& row) const override { row.line = row_text(row, m_layout); }
    void add_row(PdfScanRow&& row) override {
        if (m_layout.decoded && row.keywords.counted && !row.decoded.counts.counted)
            say(row.path.text(), kDecodedNotCounted);
        lines.push_back(std::move(row.line));
        if (!m_progress) return;
        const auto now = std::chrono::steady_clock::now();
        if (now - m_last < std::chrono::milliseconds(200)) return;
        m_last = now;
        std::lock_guard<std::mutex> lock(m_stderr);
        std::fprintf(stderr, "\rpdfscan: %zu PDF files checked", lines.size());
        m_shown = true;
    }
    void report_error(const std::string& path, const char* text, const char*) override {
        say(path, text);
    }
    void report_problem(korvane::ScanProblem problem, const std::string& path) override {
        say(path, korvane::scan_problem_text(problem));
    }
    void finished(bool) override {
        std::lock_guard<std::mutex> lock(m_stderr);
        if (m_shown) std::fputs("\r\033[K", stderr);
    }
    std::vector<std::string> lines;  // row_text of each row
    // A folder or file could not be read: every row is still printed, and the exit code is 1.
    std::atomic<bool> problems{false};

private:
    // Problems come from the check threads too; a problem's line replaces the progress line,
    // which the next row draws again.
    void say(const std::string& path, const char* text) {
        problems = true;
        std::lock_guard<std::mutex> lock(m_stderr);
        if (m_shown) std::fputs("\r\033[K", stderr);
        m_shown = false;
        print_error(path, text);
    }

    bool m_progress;
    const RowLayout& m_layout;
    std::mutex m_stderr;
    bool m_shown = false;  // the progress line is on the terminal
    std::chrono::steady_clock::time_point m_last{};
};

// Whether the path names something that exists but is no regular file (a folder, FIFO, device).
bool is_special(const std::string& path) {
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(path, ec);
    return !ec && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status);
}

// Checks one file and appends its row; false when the file could not be read (said on stderr).
// Rows are written in blocks; before a message goes to stderr the rows so far are written, so
// that each file's row and its message stay side by side.
bool check_one(const std::string& path, const RowLayout& layout, Output& out, JsonArray& json) {
    // The loader says "文件不存在！" itself when the file vanishes after the check's own test;
    // it is said once either way.
    bool missing_said = false;
    korvane::PdfScanResult record(
        path, [&missing_said, &out](const std::string& p, const char* text, const char*) {
            out.flush();
            print_error(p, text);
            missing_said = true;
        });
    record.count_keywords = layout.keywords;
    record.count_decoded = layout.decoded;
    record.Check();
    // The path as given: files of the same name in two folders must not give identical rows.
    const std::string row = row_text(korvane::make_row(path, record), layout);
    if (layout.format == "json") {
        json.add(out, row);
    } else {
        out.append(row);
    }
    const bool missing = record.failure == korvane::PdfCheckFailure::missing;
    const bool unreadable = record.failure == korvane::PdfCheckFailure::unreadable;
    // The decoded table reads the whole file into memory. Where that memory could not be had
    // its cells stay empty, as for a file without "%PDF": that is said, and the exit is 1.
    if (layout.decoded && record.failure == korvane::PdfCheckFailure::none &&
        record.keywords.counted && !record.decoded.counts.counted) {
        out.flush();
        print_error(path, kDecodedNotCounted);
        return false;
    }
    if (!missing && !unreadable) {
        out.maybe_flush();
        return true;
    }
    out.flush();
    if (missing) {
        if (!missing_said) print_error(path, korvane::kFileMissingText);
        return false;
    }
    print_error(path,
                is_special(path) ? korvane::kNotRegularFileText : korvane::kFileUnreadableText);
    return false;
}

// The files named on the command line, then those of the list (`-`: standard input). Rows have
// no heading line, so the outputs of several runs over parts of a list can be joined.
int run_pdfcheck(const std::vector<std::string>& files, const std::string& list, bool nul_separated,
                 const RowLayout& layout) {
    int exit_code = 0;
    Output out;
    JsonArray json;
    for (const std::string& path : files) {
        if (!check_one(path, layout, out, json)) exit_code = 1;
        if (!out.ok()) break;
    }
    if (!list.empty() && out.ok()) {
        std::FILE* file = list == "-" ? stdin : std::fopen(list.c_str(), "rb");
        if (!file) {
            print_error(list, korvane::kFileUnreadableText);
            exit_code = 1;
        } else {
            PathListReader reader(file, nul_separated);
            std::string path;
            while (out.ok() && reader.next(path)) {
                if (!check_one(path, layout, out, json)) exit_code = 1;
            }
            if (reader.failed()) {
                print_error(list, korvane::kFileUnreadableText);
                exit_code = 1;
            }
            if (file != stdin) std::fclose(file);
        }
    }
    if (layout.format == "json") json.close(out);
    return finish_output("pdfcheck", out) ? exit_code : 1;
}

int run_pdfscan(const std::string& folder, const RowLayout& layout, int threads) {
    if (folder.empty()) {
        std::fprintf(stderr, "%s\n", ui_text(korvane::kChooseFolderText));
        return 1;
    }
    if (!korvane::is_existing_folder(folder)) {
        print_error(folder, korvane::kWrongFolderText);
        return 1;
    }
    CollectingSink sink(KORVANE_ISATTY(KORVANE_STDERR_FD) != 0, layout);
    std::atomic<bool> stop{false};
    korvane::scan_worker(folder, sink, stop, threads > 0 ? threads : korvane::pdf_check_threads());
    // The list shows the last examined file on top.
    const int exit_code = sink.problems ? 1 : 0;
    Output out;
    JsonArray json;
    if (layout.format != "json") out.append(heading_line(layout));
    for (auto line = sink.lines.rbegin(); line != sink.lines.rend(); ++line) {
        if (layout.format == "json") {
            json.add(out, *line);
        } else {
            out.append(*line);
        }
        out.maybe_flush();
    }
    if (layout.format == "json") json.close(out);
    return finish_output("pdfscan", out) ? exit_code : 1;
}

void add_row_options(CLI::App& command, RowLayout& layout) {
    command
        .add_option(
            "--format", layout.format,
            "output format: tsv, csv (a cell that begins with =, +, -, @, a tab or a CR gets a "
            "leading ' so that spreadsheets do not run it as a formula) or json")
        ->check(CLI::IsMember({"tsv", "csv", "json"}));
    command.add_flag(
        "--keywords", layout.keywords,
        "add twenty columns with the counts of PDF keywords such as obj, /JS and /OpenAction: "
        "N, or N(M) when M of them were written with #xx escapes; empty (json: null) for a "
        "file without \"%PDF\" in its first 1024 bytes");
    command
        .add_flag("--decoded", layout.decoded,
                  "with --keywords: twenty more columns (\"decoded /JS\"...) counting the same "
                  "keywords once every stream is decoded (FlateDecode, LZWDecode, ASCIIHexDecode, "
                  "ASCII85Decode, RunLengthDecode; object streams expanded), then \"decode "
                  "failed\" (streams that could not be decoded and were counted raw) and "
                  "\"decode bombs\" (streams cut at the size bound); json: \"decoded\" "
                  "{keyword: N}, \"decode_failed\", \"decode_bombs\"")
        ->needs("--keywords");
}

}  // namespace

void add_pdf_commands(CLI::App& app, int& exit_code) {
    auto* check =
        app.add_subcommand("pdfcheck", "Check PDF files; one row per file, in the order given");
    auto files = std::make_shared<std::vector<std::string>>();
    auto list = std::make_shared<std::string>();
    auto nul = std::make_shared<bool>(false);
    auto check_layout = std::make_shared<RowLayout>();
    check->add_option("FILE", *files, "PDF files to check");
    auto* list_option = check->add_option(
        "--files-from", *list,
        "also check the files listed in this file (- for standard input), one path a line");
    list_option->type_name("FILE");  // completion offers file names for it
    check->add_flag("-0,--null", *nul, "the --files-from list is NUL-separated (find -print0)")
        ->needs(list_option);
    add_row_options(*check, *check_layout);
    check->callback([files, list, nul, check_layout, &exit_code] {
        if (files->empty() && list->empty()) throw CLI::RequiredError("FILE or --files-from");
        exit_code = run_pdfcheck(*files, *list, *nul, *check_layout);
    });

    auto* scan =
        app.add_subcommand("pdfscan", "Check every .pdf file under a folder, last examined first");
    auto folder = std::make_shared<std::string>();
    auto scan_layout = std::make_shared<RowLayout>();
    scan_layout->with_path = true;
    auto threads = std::make_shared<int>(0);
    scan->add_option("DIR", *folder, "folder to scan")->required();
    add_row_options(*scan, *scan_layout);
    scan->add_option("--threads", *threads,
                     "threads that list folders and check files (default: the cores this "
                     "process may use; 1 walks and checks on one thread)")
        ->check(CLI::Range(1, 1024));
    scan->callback([folder, scan_layout, threads, &exit_code] {
        exit_code = run_pdfscan(*folder, *scan_layout, *threads);
    });
}

}  // namespace korvane
