// korvane-cli pdfcheck FILE... and pdfscan DIR [--format tsv|csv|json]: the PDF scanner's check
// and folder walk for terminals, printing the rows the scan dialog would list.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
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
#include "pdfscan/pdf_folder_walk.h"
#include "pdfscan/pdf_scan_result.h"
#include "pdfscan/pdf_scan_worker.h"
#include "pdfscan/text_escape.h"

namespace korvane {

namespace {

using korvane::escape_field;
using korvane::escape_text;
using korvane::PdfScanRow;

const char* const kHeadings[] = {"FileName", "Version", "Object", "Stream", "Size",
                                 "JavaScript", "检测结果", "Path"};

std::vector<std::string> fields_of(const PdfScanRow& r, bool with_path) {
    std::vector<std::string> f = {r.name, r.version, r.object, r.stream, r.size, r.javascript, r.verdict};
    if (with_path) f.push_back(r.path);
    // Control bytes, non-UTF-8 and backslashes as \xHH, so every backslash begins an escape
    // (a Windows path keeps its separators). Applied once, here, for all three formats.
    for (std::string& s : f) s = escape_field(s, korvane::kPathSeparator == '\\');
    return f;
}

void print_tsv_line(const std::vector<std::string>& fields) {
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i) line += '\t';
        line += fields[i];
    }
    line += '\n';
    std::fputs(line.c_str(), stdout);
}

std::string csv_field(const std::string& s) {
    if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
    std::string out = "\"";
    for (char c : s) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + '"';
}

void print_csv_line(const std::vector<std::string>& fields) {
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i) line += ',';
        line += csv_field(fields[i]);
    }
    line += "\r\n";  // RFC 4180 records end with CRLF
    std::fputs(line.c_str(), stdout);
}

std::string json_string(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;  // escape_field has already removed every control byte
    }
    return out + '"';
}

void print_json(const std::vector<PdfScanRow>& rows) {
    std::string out = "[";
    for (std::size_t r = rows.size(); r-- > 0;) {
        const std::vector<std::string> f = fields_of(rows[r], true);
        out += r + 1 == rows.size() ? "\n  {" : ",\n  {";
        for (std::size_t i = 0; i < f.size(); ++i) {
            if (i) out += ", ";
            out += json_string(kHeadings[i]) + ": " + json_string(f[i]);
        }
        out += '}';
        if (out.size() > (1u << 16)) {
            std::fputs(out.c_str(), stdout);
            out.clear();
        }
    }
    out += rows.empty() ? "]\n" : "\n]\n";
    std::fputs(out.c_str(), stdout);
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
        std::fprintf(stderr, "\rpdfscan: %zu PDF files checked", rows.size());
        m_shown = true;
    }
    void report_error(const std::string& path, const char* text, const char*) override { print_error(path, text); }
    void finished(bool) override {
        if (m_shown) std::fputs("\r\033[K", stderr);
    }
    std::vector<PdfScanRow> rows;

private:
    bool m_progress;
    bool m_shown = false;
    std::chrono::steady_clock::time_point m_last{};
};

int run_pdfcheck(const std::vector<std::string>& files) {
    int exit_code = 0;
    for (const std::string& path : files) {
        // The loader says "文件不存在！" itself when the file vanishes after the check's own test;
        // it is said once either way.
        bool missing_said = false;
        korvane::PdfScanResult record(path, [&missing_said](const std::string& p, const char* text, const char*) {
            print_error(p, text);
            missing_said = true;
        });
        record.Check();
        print_tsv_line(fields_of(korvane::make_row(korvane::file_name_of(path), record), false));
        std::fflush(stdout);
        if (record.failure == korvane::PdfCheckFailure::missing) {
            if (!missing_said) print_error(path, korvane::kFileMissingText);
            exit_code = 1;
        } else if (record.failure == korvane::PdfCheckFailure::unreadable) {
            print_error(path, "打开文件出错!");
            exit_code = 1;
        }
    }
    return exit_code;
}

int run_pdfscan(const std::string& folder, const std::string& format) {
    if (folder.empty()) {
        std::fprintf(stderr, "%s\n", "选择文件夹!");
        return 1;
    }
    if (!korvane::is_existing_folder(folder)) {
        std::fprintf(stderr, "%s: %s\n", escape_text(folder).c_str(), "请选择正确文件夹!");
        return 1;
    }
    CollectingSink sink(KORVANE_ISATTY(KORVANE_STDERR_FD) != 0);
    std::atomic<bool> stop{false};
    const int threads = std::thread::hardware_concurrency() >= 2 ? 2 : 1;
    korvane::scan_worker(folder, sink, stop, threads);
    // The list shows the last examined file on top.
    if (format == "json") {
        print_json(sink.rows);
        return 0;
    }
    const bool csv = format == "csv";
    const std::vector<std::string> heading(std::begin(kHeadings), std::end(kHeadings));
    csv ? print_csv_line(heading) : print_tsv_line(heading);
    for (auto r = sink.rows.rbegin(); r != sink.rows.rend(); ++r) {
        const std::vector<std::string> f = fields_of(*r, true);
        csv ? print_csv_line(f) : print_tsv_line(f);
    }
    return 0;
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
    scan->add_option("--format", *format, "output format")->check(CLI::IsMember({"tsv", "csv", "json"}));
    scan->callback([folder, format, &exit_code] { exit_code = run_pdfscan(*folder, *format); });
}

}  // namespace korvane
