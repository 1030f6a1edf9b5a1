// Loading a big file into the main window's hex view, against a plain read of the same file.
//
//   BM_PlainRead          open, allocate from the heap, read the whole file
//   BM_BlockRead          the same into the file reader's block: the floor for any whole read
//   BM_LoadAndPaintFirstPage  File command path: LoadFile (the file opened to be read on
//                         demand; no whole read any more) and one paint of the first page.
//                         Goal: at most 1.5x BM_BlockRead (now far below it).
//   These three run nine times, one load each, and report min, median, mean and max: the
//   spread is the goal too (no load slower than the plain read's slowest).
//   BM_PaintFirstPage/N   one paint with N bytes in the view: the same for 1 KiB and 1 GiB.
//   BM_LoadPeakMemory     peak resident memory during a load (VmHWM, reset before it) and the
//                         resident memory once the load returned, as counters in MiB beside
//                         the file size, for a first load and for a reload over a loaded view.
//                         Goals: peak <= 2x file + 64 MiB; after <= 1x file + 64 MiB.
//
// The 1 GiB file is created once as /tmp/korvane_bench_1gib.bin (KORVANE_BENCH_FILE to use
// another) and stays in the page cache between runs, so the figures compare CPU and memory
// work, not the disk. Each timed benchmark loads once before it is timed: the first touch of
// fresh memory can cost many times a later one on a virtual machine (the host maps it then).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <sys/stat.h>
#include <QApplication>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/ui/CMainDialog.h"
#include "bench/bench_support.h"
#include "platform/file_buffer.h"
#include "platform/ui/MessageBox.h"

namespace {

constexpr std::size_t kFileSize = std::size_t{1} << 30;

std::string BenchFile() {
    if (const char* p = std::getenv("KORVANE_BENCH_FILE")) return p;
    return bench_support::file_of_size("/tmp/korvane_bench_1gib.bin", kFileSize, [](std::FILE* f) {
        std::vector<std::uint8_t> block(std::size_t{1} << 20);
        std::uint32_t x = 0x12345678;
        for (std::size_t done = 0; done < kFileSize; done += block.size()) {
            for (auto& b : block) {
                x = x * 1664525u + 1013904223u;
                b = static_cast<std::uint8_t>(x >> 24);
            }
            if (std::fwrite(block.data(), 1, block.size(), f) != block.size()) return false;
        }
        return true;
    });
}

using bench_support::mib;
using bench_support::reset_peak_memory;
using bench_support::status_kib;

struct Window {
    CMainDialog dlg;
    int messages = 0;
    Window() {
        SetMessageBoxHook([this](QWidget*, const QString&, const QString&, unsigned) {
            return ++messages, kIdOk;
        });
        dlg.show();
        QCoreApplication::processEvents();
    }
    ~Window() { SetMessageBoxHook({}); }
    void Load(const std::string& path) {
        dlg.SetPath(path);
        dlg.LoadFile();
        dlg.HexView().viewport()->repaint();  // the first page, painted now
    }
};

// One read of the whole file with plain system calls, into a fresh heap block or a fresh
// FileBuffer; the number of bytes read.
std::size_t read_into_fresh_block(const std::string& path, bool file_buffer) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    struct stat st {};
    ::fstat(fd, &st);
    const std::size_t size = static_cast<std::size_t>(st.st_size);
    std::unique_ptr<std::uint8_t[]> heap;
    korvane::FileBuffer block;
    std::uint8_t* buffer;
    if (file_buffer) {
        block = korvane::FileBuffer::allocate(size);
        buffer = block.get();
    } else {
        heap.reset(new std::uint8_t[size]);
        buffer = heap.get();
    }
    const std::size_t total = bench_support::read_fully(fd, buffer, size);
    ::close(fd);
    benchmark::DoNotOptimize(buffer);
    return total;
}

void ReadBenchmark(benchmark::State& state, bool file_buffer) {
    const std::string path = BenchFile();
    read_into_fresh_block(path, file_buffer);  // warm-up, untimed
    for (auto _ : state) {
        if (read_into_fresh_block(path, file_buffer) != kFileSize)
            state.SkipWithError("short read");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileSize));
}

void BM_PlainRead(benchmark::State& state) {
    ReadBenchmark(state, false);
}
void BM_BlockRead(benchmark::State& state) {
    ReadBenchmark(state, true);
}

void BM_LoadAndPaintFirstPage(benchmark::State& state) {
    const std::string path = BenchFile();
    Window w;
    w.Load(path);  // warm-up, untimed
    for (auto _ : state) {
        state.PauseTiming();
        w.dlg.HexView().SetData(nullptr, 0);  // each load starts from an empty view
        state.ResumeTiming();
        w.Load(path);
    }
    if (w.messages != 0 || w.dlg.HexView().GetLength() != static_cast<std::int32_t>(kFileSize))
        state.SkipWithError("load failed");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileSize));
}

void BM_PaintFirstPage(benchmark::State& state) {
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    Window w;
    std::unique_ptr<std::uint8_t[]> data(new std::uint8_t[n]);
    std::memset(data.get(), 0x41, n);
    w.dlg.HexView().SetData(std::move(data), static_cast<std::int32_t>(n));
    for (auto _ : state) {
        w.dlg.HexView().Redraw();
        w.dlg.HexView().viewport()->repaint();
    }
}

void BM_LoadPeakMemory(benchmark::State& state) {
    const std::string path = BenchFile();
    Window w;
    double first_peak = 0, first_after = 0, reload_peak = 0, reload_after = 0, base = 0;
    for (auto _ : state) {
        w.dlg.HexView().SetData(nullptr, 0);
        base = mib(status_kib("VmRSS:"));
        reset_peak_memory();
        w.Load(path);
        first_peak = mib(status_kib("VmHWM:")) - base;
        first_after = mib(status_kib("VmRSS:")) - base;
        reset_peak_memory();
        w.Load(path);  // over a view that holds the first load
        reload_peak = mib(status_kib("VmHWM:")) - base;
        reload_after = mib(status_kib("VmRSS:")) - base;
    }
    state.counters["file_MiB"] = static_cast<double>(kFileSize >> 20);
    state.counters["base_MiB"] = base;
    state.counters["peak_MiB"] = first_peak;
    state.counters["after_MiB"] = first_after;
    state.counters["reload_peak_MiB"] = reload_peak;
    state.counters["reload_after_MiB"] = reload_after;
}

}  // namespace

BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond)->Apply([](auto* b) {
    bench_support::spread_of_runs(b);
});
BENCHMARK(BM_BlockRead)->Unit(benchmark::kMillisecond)->Apply([](auto* b) {
    bench_support::spread_of_runs(b);
});
BENCHMARK(BM_LoadAndPaintFirstPage)->Unit(benchmark::kMillisecond)->Apply([](auto* b) {
    bench_support::spread_of_runs(b);
});
BENCHMARK(BM_PaintFirstPage)->Arg(1 << 10)->Arg(1 << 30)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadPeakMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    return bench_support::run_in_qapplication(argc, argv);
}
