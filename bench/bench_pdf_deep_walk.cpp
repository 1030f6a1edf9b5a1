// A folder scan down a chain of N nested folders with 255-byte names and a PDF file at every
// level (the deepest path is N x 256 bytes long), all rows kept as the command line keeps them
// to print them newest first.
//
//   BM_WalkChain/N   time per scan, and as counters the peak resident memory the scan and its
//                    rows added (VmHWM, reset before it) beside the length of the deepest path,
//                    in MiB
//
// Goals: time and memory linear in N (memory a small multiple of the deepest path: the walk
// keeps one path buffer, and each row a reference to its folder and its name, not a path of
// its own, which would make the rows' memory grow with N squared). The chain is made in /tmp
// for the run and removed afterwards.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "pdfscan/pdf_folder_walk.h"

namespace {

const std::string kName(255, 'd');

class KeepingSink : public korvane::PdfScanSink {
public:
    void add_row(korvane::PdfScanRow&& row) override { rows.push_back(std::move(row)); }
    void report_problem(korvane::ScanProblem, const std::string&) override { ++problems; }
    std::vector<korvane::PdfScanRow> rows;
    int problems = 0;
};

bool WritePdf(int folder, const char* name) {
    const int file = ::openat(folder, name, O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    const bool ok = file >= 0 && ::write(file, "%PDF-1.4", 8) == 8;
    if (file >= 0) ::close(file);
    return ok;
}

bool MakeChain(const std::string& root, int levels) {
    if (::mkdir(root.c_str(), 0700) != 0) return false;
    int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int i = 0; i < levels && fd >= 0; ++i) {
        if (::mkdirat(fd, kName.c_str(), 0700) != 0) break;
        const int next = ::openat(fd, kName.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        fd = next;
        if (fd >= 0 && !WritePdf(fd, "level.pdf")) break;
    }
    if (fd < 0) return false;
    const bool ok = WritePdf(fd, "deep.pdf");
    ::close(fd);
    return ok;
}

// Removes the chain without recursion: each level is moved up beside the root's parent first.
void RemoveChain(const std::string& root) {
    const int top = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (top < 0) return;
    std::string current = kName;
    for (unsigned k = 0;; ++k) {
        const int fd =
            ::openat(top, current.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) break;
        ::unlinkat(fd, "deep.pdf", 0);
        ::unlinkat(fd, "level.pdf", 0);
        const std::string up = "up" + std::to_string(k);
        const bool moved = ::renameat(fd, kName.c_str(), top, up.c_str()) == 0;
        ::close(fd);
        ::unlinkat(top, current.c_str(), AT_REMOVEDIR);
        if (!moved) break;
        current = up;
    }
    ::close(top);
    ::rmdir(root.c_str());
}

void BM_WalkChain(benchmark::State& state) {
    const int levels = static_cast<int>(state.range(0));
    const std::string root = "/tmp/korvane-bench-chain-" + std::to_string(::getpid());
    RemoveChain(root);
    if (!MakeChain(root, levels)) {
        RemoveChain(root);
        state.SkipWithError("cannot make the chain");
        return;
    }
    long peak_added = 0;
    for (auto _ : state) {
        bench_support::reset_peak_memory();
        const long before = bench_support::status_kib("VmHWM:");
        KeepingSink sink;
        std::atomic<bool> stop{false};
        korvane::scan_folder(root, sink, stop, 1);
        peak_added = std::max(peak_added, bench_support::status_kib("VmHWM:") - before);
        if (sink.rows.size() != static_cast<std::size_t>(levels) + 1 || sink.problems != 0)
            state.SkipWithError("a file was not reached");
    }
    state.counters["peak_added_MiB"] = bench_support::mib(peak_added);
    state.counters["deepest_path_MiB"] = static_cast<double>(levels) * 256 / (1024.0 * 1024.0);
    state.SetComplexityN(levels);
    RemoveChain(root);
}

}  // namespace

BENCHMARK(BM_WalkChain)
    ->Arg(1000)
    ->Arg(5000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

BENCHMARK_MAIN();
