// Cost of the PDF check and of a folder scan.
//
// Check: a 1 GiB cached file, beside plain reads of the same file into a fresh block of its
// size (what any whole-file check must pay at least): from the heap, from the loader's block
// kind (the goal's baseline), and into an already mapped buffer (the copy alone). Goal: the check
// costs at most 1.5x the plain read on one core. The check with the keyword table, beside it: goal
// at least 1 GB/s on one core. Scan: a tree of 20,000 small PDF files, with one and two check
// threads (rows identical to the single walk, verified before timing), without and with the keyword
// table, at 1, 2, 4 and 8 check threads. Goals: 5,000 files/s on two cores, 20,000 files/s with
// the keyword table (run under `taskset -c 0,1`); on four cores (`taskset -c 0-3`) four threads
// at least 3x one, and no thread count slower than one. The 1 GiB check runs nine times and
// reports its spread (min, median, max). The files are made once under /tmp/korvane-bench-pdf.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "pdfscan/pdf_folder_walk.h"
#include "pdfscan/pdf_keywords.h"
#include "pdfscan/pdf_patterns.h"
#include "pdfscan/pdf_scan_result.h"
#include "platform/file_buffer.h"

namespace {

namespace fs = std::filesystem;

const fs::path kRoot = "/tmp/korvane-bench-pdf";
constexpr std::size_t kBigSize = std::size_t{1} << 30;
constexpr int kTreeFolders = 100;
constexpr int kTreeFilesPerFolder = 200;

// A megabyte that looks like a PDF body: mostly compressed stream bytes, some object text.
std::string sample_block(std::mt19937& rng) {
    std::string s;
    while (s.size() < (1u << 20)) {
        const int n = static_cast<int>(s.size() / 4096);
        s += std::to_string(n) + " 0 obj\n<< /Length 3000 /Filter /FlateDecode >>\nstream\n";
        for (int i = 0; i < 3000; ++i) s += static_cast<char>(rng() & 0xff);
        s += "\nendstream\nendobj\n0000012345 00000 n\r\n/Info 12 0 R /Type /Page\n";
    }
    s.resize(1u << 20);
    return s;
}

const std::string& big_file() {
    static const std::string path =
        bench_support::file_of_size((kRoot / "big.pdf").string(), kBigSize, [](std::FILE* f) {
            std::mt19937 rng(7);
            const std::string block = sample_block(rng);
            bool ok = std::fputs("%PDF-1.7\n", f) >= 0;
            for (std::size_t written = 9; ok && written < kBigSize;) {
                const std::size_t n = std::min(block.size(), kBigSize - written);
                ok = std::fwrite(block.data(), 1, n, f) == n;
                written += n;
            }
            return ok;
        });
    return path;
}

// One read of the whole file into a new block of its size: from the heap, or the block kind
// the check's loader takes.
bool plain_read(const std::string& path, bool loader_block = false) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) return false;
    struct stat info {};
    ::fstat(fd, &info);
    const std::size_t size = static_cast<std::size_t>(info.st_size);
    korvane::FileBuffer block;
    std::unique_ptr<unsigned char[]> heap;
    unsigned char* buffer;
    if (loader_block) {
        block = korvane::FileBuffer::allocate(size);
        buffer = block.get();
    } else {
        heap.reset(new unsigned char[size]);
        buffer = heap.get();
    }
    const std::size_t done = bench_support::read_fully(fd, buffer, size);
    ::close(fd);
    benchmark::DoNotOptimize(buffer);
    return done == size;
}

void BM_PlainRead1GiB(benchmark::State& state) {
    const std::string& path = big_file();
    plain_read(path);  // into the page cache
    for (auto _ : state) {
        if (!plain_read(path)) state.SkipWithError("read failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBigSize));
}
BENCHMARK(BM_PlainRead1GiB)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

// The baseline of the goal: the same read into the loader's kind of block (huge pages).
void BM_PlainReadLoaderBlock1GiB(benchmark::State& state) {
    const std::string& path = big_file();
    plain_read(path);
    for (auto _ : state) {
        if (!plain_read(path, true)) state.SkipWithError("read failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBigSize));
}
BENCHMARK(BM_PlainReadLoaderBlock1GiB)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

// The same read into a buffer that is already mapped: the copy alone, without the page faults
// of a fresh buffer that every whole-file load (the check's included) pays.
void BM_PlainReadReusedBuffer1GiB(benchmark::State& state) {
    const std::string& path = big_file();
    std::unique_ptr<unsigned char[]> buffer(new unsigned char[kBigSize]);
    std::memset(buffer.get(), 0, kBigSize);
    for (auto _ : state) {
        const int fd = ::open(path.c_str(), O_RDONLY);
        bench_support::read_fully(fd, buffer.get(), kBigSize);
        ::close(fd);
        benchmark::DoNotOptimize(buffer.get());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBigSize));
}
BENCHMARK(BM_PlainReadReusedBuffer1GiB)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

void BM_Check1GiB(benchmark::State& state) {
    const std::string& path = big_file();
    plain_read(path);
    for (auto _ : state) {
        korvane::PdfScanResult record(path);
        if (!record.Check()) state.SkipWithError("check failed");
        benchmark::DoNotOptimize(record.verdict_text);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBigSize));
}
BENCHMARK(BM_Check1GiB)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply([](auto* b) {
    bench_support::spread_of_runs(b);
});

// The check that also counts the keyword table over the bytes it loaded (one read).
void BM_CheckWithKeywords1GiB(benchmark::State& state) {
    const std::string& path = big_file();
    plain_read(path);
    for (auto _ : state) {
        korvane::PdfScanResult record(path);
        record.count_keywords = true;
        if (!record.Check() || !record.keywords.counted) state.SkipWithError("check failed");
        benchmark::DoNotOptimize(record.keywords);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBigSize));
}
BENCHMARK(BM_CheckWithKeywords1GiB)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

// The pattern pass alone over 8 MiB already in cache-near memory.
void BM_PatternPassInMemory(benchmark::State& state) {
    std::mt19937 rng(7);
    std::string data;
    for (int i = 0; i < 8; ++i) data += sample_block(rng);
    for (auto _ : state) {
        auto c = korvane::count_pdf_patterns(reinterpret_cast<const unsigned char*>(data.data()),
                                             data.size());
        benchmark::DoNotOptimize(c);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}
BENCHMARK(BM_PatternPassInMemory)->Unit(benchmark::kMicrosecond);

// The keyword triage over the same 1 GiB, already read into memory (the check's buffer): the
// cost it adds to each file's check. Goal: at least 1 GB/s on one core.
void BM_KeywordPass1GiB(benchmark::State& state) {
    const std::string& path = big_file();
    korvane::FileBuffer block = korvane::FileBuffer::allocate(kBigSize);
    const int fd = ::open(path.c_str(), O_RDONLY);
    const bool ok = fd >= 0 && bench_support::read_fully(fd, block.get(), kBigSize) == kBigSize;
    if (fd >= 0) ::close(fd);
    if (!ok) {
        state.SkipWithError("read failed");
        return;
    }
    for (auto _ : state) {
        auto counts = korvane::count_pdf_keywords(block.get(), kBigSize);
        benchmark::DoNotOptimize(counts);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBigSize));
}
BENCHMARK(BM_KeywordPass1GiB)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

// The same pass over object text only (a name every few bytes): the slow end of real files.
void BM_KeywordPassObjectText(benchmark::State& state) {
    std::string data = "%PDF-1.7\n";
    while (data.size() < (8u << 20))
        data +=
            "12 0 obj\n<< /Type /Page /Parent 3 0 R /Resources << /Font << /F1 5 0 R >> >> /J#53 "
            "(x) >>\nendobj\n";
    for (auto _ : state) {
        auto counts = korvane::count_pdf_keywords(
            reinterpret_cast<const unsigned char*>(data.data()), data.size());
        benchmark::DoNotOptimize(counts);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}
BENCHMARK(BM_KeywordPassObjectText)->Unit(benchmark::kMicrosecond);

const std::string& tree() {
    static const std::string path = [] {
        const fs::path root = kRoot / "tree";
        const fs::path done = kRoot / "tree.done";
        if (!fs::exists(done)) {
            fs::remove_all(root);
            std::mt19937 rng(11);
            for (int d = 0; d < kTreeFolders; ++d) {
                const fs::path folder = root / ("folder" + std::to_string(d));
                fs::create_directories(folder);
                for (int f = 0; f < kTreeFilesPerFolder; ++f) {
                    std::string body = "%PDF-1." + std::to_string(f % 8) + "\n";
                    const std::size_t size = 1024 + rng() % 8192;
                    while (body.size() < size)
                        body += "1 0 obj << /Length 10 >> stream\nxxxxxxxxxx\nendstream endobj\n";
                    if (f % 50 == 0) body += "/JavaScript (x)";
                    std::ofstream(folder / ("doc" + std::to_string(f) + (f % 3 ? ".pdf" : ".PDF")),
                                  std::ios::binary)
                        << body;
                }
            }
            std::ofstream(done) << "ok";
        }
        return root.string();
    }();
    return path;
}

class CountingSink : public korvane::PdfScanSink {
public:
    void add_row(korvane::PdfScanRow&& row) override { rows.push_back(std::move(row)); }
    bool wants_keywords() const override { return keywords; }
    std::vector<korvane::PdfScanRow> rows;
    bool keywords = false;
};

std::vector<korvane::PdfScanRow> scan_rows(int threads, bool keywords = false) {
    CountingSink sink;
    sink.keywords = keywords;
    std::atomic<bool> stop{false};
    korvane::scan_folder(tree(), sink, stop, threads);
    return std::move(sink.rows);
}

void BM_ScanTree20000(benchmark::State& state) {
    const int threads = static_cast<int>(state.range(0));
    static const std::vector<korvane::PdfScanRow> single = scan_rows(1);  // also warms the cache
    if (single.size() != static_cast<std::size_t>(kTreeFolders * kTreeFilesPerFolder) ||
        scan_rows(threads) != single) {
        state.SkipWithError("rows differ from the single walk");
        return;
    }
    std::size_t files = 0;
    for (auto _ : state) files += scan_rows(threads).size();
    state.SetItemsProcessed(static_cast<int64_t>(files));
    state.counters["files/s"] =
        benchmark::Counter(static_cast<double>(files), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ScanTree20000)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(3);

// The same walk with the keyword table counted for every file (what `pdfscan --keywords` and
// the dialog do).
void BM_ScanTree20000Keywords(benchmark::State& state) {
    const int threads = static_cast<int>(state.range(0));
    static const std::vector<korvane::PdfScanRow> single = scan_rows(1, true);
    if (single.size() != static_cast<std::size_t>(kTreeFolders * kTreeFilesPerFolder) ||
        !single.front().keywords.counted || scan_rows(threads, true) != single) {
        state.SkipWithError("rows differ from the single walk");
        return;
    }
    std::size_t files = 0;
    for (auto _ : state) files += scan_rows(threads, true).size();
    state.SetItemsProcessed(static_cast<int64_t>(files));
    state.counters["files/s"] =
        benchmark::Counter(static_cast<double>(files), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ScanTree20000Keywords)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(3);

}  // namespace

BENCHMARK_MAIN();
