// A YARA scan over files, folder trees and buffers: the folder walk hands files to worker
// threads that share one compiled rule set, each with its own scanner reused across files.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/cpu_count.h"  // usable_cores(), the default thread count
#include "yara/yara_rules.h"
#include "yara/yara_scanner.h"

namespace korvane {

// What a scan could not do, said through the sink with the path concerned; the scan goes on.
enum class YaraProblem {
    folder_unreadable,  // a folder cannot be opened or listed completely
    file_unreadable,    // a file cannot be opened or read (missing, no access, I/O error)
    file_special,       // a FIFO, socket or device: never read, since reading may never end
    timeout,            // the per-file time limit passed
    too_many_matches,   // a string matched more often than libyara keeps: its hits are cut
    scan_failed,        // libyara could not scan the file
};

const char* yara_problem_text(YaraProblem problem);
// Whether the problem means part of the input went unscanned (the command line's exit 2).
bool is_scan_error(YaraProblem problem);

struct YaraFileResult {
    std::string path;  // as walked: the scan's path, then separator and names
    std::vector<YaraRuleMatch> matches;
};

// Where a scan delivers its work. The calls never overlap (the scan serialises them), but they
// come from the scan's threads, not necessarily the one that started it.
class YaraScanSink {
public:
    virtual ~YaraScanSink() = default;
    // A file in which at least one rule matched.
    virtual void file_matched(YaraFileResult&& result) = 0;
    virtual void report_problem(YaraProblem problem, const std::string& path) {
        (void)problem, (void)path;
    }
    // After every file: how many were scanned and how many of them matched so far.
    virtual void progress(std::uint64_t scanned, std::uint64_t matched) {
        (void)scanned, (void)matched;
    }
};

struct YaraScanOptions {
    YaraScanSettings settings;
    int threads = 1;
};

struct YaraScanTotals {
    std::uint64_t scanned = 0;
    std::uint64_t matched = 0;
    std::uint64_t errors = 0;  // problems for which is_scan_error holds
    bool stopped = false;
};

// Scans every path: a file by itself (links followed, as asked for), a folder by a depth-first
// walk with no depth limit in which links are never followed and FIFOs and devices are
// reported and skipped. Within a folder its files come before its subfolders; with more than
// one thread, results arrive in the order the scans finish. `stop` ends the scan within one
// file per thread (a file being scanned ends at its next reported rule or its time limit).
YaraScanTotals yara_scan_paths(std::shared_ptr<const YaraRules> rules,
                               const std::vector<std::string>& paths,
                               const YaraScanOptions& options, YaraScanSink& sink,
                               const std::atomic<bool>& stop);

// Scans bytes held in memory (the open file as it is in the view, edits included); results name
// `path`.
YaraScanTotals yara_scan_buffer(std::shared_ptr<const YaraRules> rules, const std::string& path,
                                const std::uint8_t* data, std::size_t size,
                                const YaraScanOptions& options, YaraScanSink& sink,
                                const std::atomic<bool>& stop);

}  // namespace korvane
