// korvane-cli pdfcheck FILE... and pdfscan DIR [--format tsv|csv|json]: the PDF scanner's check
// and folder walk for terminals, printing the rows the scan dialog would list.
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
#include "cli/row_format.h"
#include "pdfscan/pdf_folder_walk.h"
#include "pdfscan/pdf_scan_result.h"
#include "pdfscan/pdf_scan_worker.h"
#include "pdfscan/pdf_texts.h"
#include "pdfscan/text_escape.h"

namespace korvane {

namespace {

using korvane::escape_field;
using korvane::escape_text;
using korvane::PdfScanRow;

std::vector<std::string> headings(bool with_path) {
    std::vector<std::string> h(std::begin(korvane::kPdfColumnHeadings), std::end(korvane::kPdfColumnHeadings));
    if (with_path) h.push_back(korvane::kPdfPathHeading);
    return h;
}

std::vector<std::string> fields_of(const PdfScanRow& r, bool with_path) {
    std::vector<std::string> f = {r.name, r.version, r.object, r.stream, r.size, r.javascript, r.verdict};
    if (with_path) f.push_back(r.path);
    // Control bytes, non-UTF-8 and backslashes as \xHH, so every backslash begins an escape
    // (a Windows path keeps its separators). Applied once, here, for all three formats.
    for (std::string& s : f) s = escape_field(s, korvane::kPathSeparator == '\\');
    return f;
}

// [ one row object a line ], or [] without rows.
void write_json(Output& out, const std::vector<PdfScanRow>& rows) {
    const std::vector<std::string> keys = headings(true);
    out.append("[");
    for (std::size_t r = rows.size(); r-- > 0;) {
        const std::vector<std::string> f = fields_of(rows[r], true);
        nlohmann::ordered_json row = nlohmann::ordered_json::object();
        for (std::size_t i = 0; i < f.size(); ++i) row[keys[i]] = f[i];
        out.append(r + 1 == rows.size() ? "\n  " : ",\n  ");
        out.append(json_row(row));
        out.maybe_flush();
    }
    out.append(rows.empty() ? "]\n" : "\n]\n");
}

void print_error(const std::string& path, const char* text) {
    std::fprintf(stderr, "%s: %s\n", escape_text(path).c_str(), text);
}

// Collects the rows (in examining order) and keeps the progress line up to date.
class CollectingSink : public korvane::PdfScanSink {
public:
    explicit CollectingSink(bool progress) : m_progress(progress) {}
    void add_row(PdfScanRow&& row) override {
        rows.push_back(std::move(row));
        if (!m_progress) return;
        const auto now = std::chrono::steady_clock::now();
        if (now - m_last < std::chrono::milliseconds(200)) return;
        m_last = now;
        std::lock_guard<std::mutex> lock(m_stderr);
        std::fprintf(stderr, "\rpdfscan: %zu PDF files checked", rows.size());
        m_shown = true;
    }
    void report_error(const std::string& path, const char* text, const char*) override { say(path, text); }
    void report_problem(korvane::ScanProblem problem, const std::string& path) override {
        say(path, korvane::scan_problem_text(problem));
    }
    void finished(bool) override {
        std::lock_guard<std::mutex> lock(m_stderr);
        if (m_shown) std::fputs("\r\033[K", stderr);
    }
    std::vector<PdfScanRow> rows;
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

int run_pdfcheck(const std::vector<std::string>& files) {
    int exit_code = 0;
    Output out;
    for (const std::string& path : files) {
        // The loader says "文件不存在！" itself when the file vanishes after the check's own test;
        // it is said once either way.
        bool missing_said = false;
        korvane::PdfScanResult record(path, [&missing_said](const std::string& p, const char* text, const char*) {
            print_error(p, text);
            missing_said = true;
        });
        record.Check();
        out.append(tsv_line(fields_of(korvane::make_row(korvane::file_name_of(path), record), false)));
        // Row by row, so that each file's row and its message on stderr stay side by side.
        if (!out.flush()) break;
        if (record.failure == korvane::PdfCheckFailure::missing) {
            if (!missing_said) print_error(path, korvane::kFileMissingText);
            exit_code = 1;
        } else if (record.failure == korvane::PdfCheckFailure::unreadable) {
            print_error(path, is_special(path) ? korvane::kNotRegularFileText : korvane::kFileUnreadableText);
            exit_code = 1;
        }
    }
    if (!out.finish()) {
        report_output_failure("pdfcheck", out);
        return 1;
    }
    return exit_code;
}

int run_pdfscan(const std::string& folder, const std::string& format) {
    if (folder.empty()) {
        std::fprintf(stderr, "%s\n", korvane::kChooseFolderText);
        return 1;
    }
    if (!korvane::is_existing_folder(folder)) {
        std::fprintf(stderr, "%s: %s\n", escape_text(folder).c_str(), korvane::kWrongFolderText);
        return 1;
    }
    CollectingSink sink(KORVANE_ISATTY(KORVANE_STDERR_FD) != 0);
    std::atomic<bool> stop{false};
    korvane::scan_worker(folder, sink, stop, korvane::pdf_check_threads());
    // The list shows the last examined file on top.
    const int exit_code = sink.problems ? 1 : 0;
    Output out;
    if (format == "json") {
        write_json(out, sink.rows);
    } else {
        const bool csv = format == "csv";
        out.append(csv ? csv_line(headings(true)) : tsv_line(headings(true)));
        for (auto r = sink.rows.rbegin(); r != sink.rows.rend(); ++r) {
            const std::vector<std::string> f = fields_of(*r, true);
            out.append(csv ? csv_line(f) : tsv_line(f));
            out.maybe_flush();
        }
    }
    if (!out.finish()) {
        report_output_failure("pdfscan", out);
        return 1;
    }
    return exit_code;
}

}  // namespace

void add_pdf_commands(CLI::App& app, int& exit_code) {
    auto* check = app.add_subcommand("pdfcheck", "Check PDF files; one tab-separated row per file");
    auto files = std::make_shared<std::vector<std::string>>();
    check->add_option("FILE", *files, "PDF files to check")->required();
    check->callback([files, &exit_code] { exit_code = run_pdfcheck(*files); });

    auto* scan = app.add_subcommand("pdfscan", "Check every .pdf file under a folder, last examined first");
    auto folder = std::make_shared<std::string>();
    auto format = std::make_shared<std::string>("tsv");
    scan->add_option("DIR", *folder, "folder to scan")->required();
    scan->add_option("--format", *format,
                     "output format: tsv, csv (a cell that begins with =, +, -, @, a tab or a CR gets a "
                     "leading ' so that spreadsheets do not run it as a formula) or json")
        ->check(CLI::IsMember({"tsv", "csv", "json"}));
    scan->callback([folder, format, &exit_code] { exit_code = run_pdfscan(*folder, *format); });
}

}  // namespace korvane
