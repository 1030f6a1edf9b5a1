// Loading a big file into the main window's hex view, against a plain read of the same file.
//
//   BM_PlainRead          open, allocate, read the whole file (the floor for any load)
//   BM_LoadAndPaintFirstPage  File command path: LoadFile (read + hand over to the view) and
//                         one paint of the first page. Goal: at most 1.5x BM_PlainRead.
//   BM_PaintFirstPage/N   one paint with N bytes in the view: the same for 1 KiB and 1 GiB.
//   BM_LoadPeakMemory     peak resident memory during a load (VmHWM, reset before it) and the
//                         resident memory once the load returned, as counters in MiB beside
//                         the file size, for a first load and for a reload over a loaded view.
//                         Goals: peak <= 2x file + 64 MiB; after <= 1x file + 64 MiB.
//
// The 1 GiB file is created once as /tmp/korvane_bench_1gib.bin (KORVANE_BENCH_FILE to use
// another) and stays in the page cache between runs, so the figures compare CPU and memory
// work, not the disk.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "app/ui/CMainDialog.h"
#include "platform/ui/MessageBox.h"

namespace {

constexpr std::size_t kFileSize = std::size_t{1} << 30;

std::string BenchFile() {
    if (const char* p = std::getenv("KORVANE_BENCH_FILE")) return p;
    const std::string path = "/tmp/korvane_bench_1gib.bin";
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && static_cast<std::size_t>(st.st_size) == kFileSize) return path;
    std::vector<std::uint8_t> block(std::size_t{1} << 20);
    std::uint32_t x = 0x12345678;
    FILE* f = std::fopen(path.c_str(), "wb");
    for (std::size_t done = 0; f && done < kFileSize; done += block.size()) {
        for (auto& b : block) {
            x = x * 1664525u + 1013904223u;
            b = static_cast<std::uint8_t>(x >> 24);
        }
        std::fwrite(block.data(), 1, block.size(), f);
    }
    if (f) std::fclose(f);
    return path;
}

long StatusKiB(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::size_t n = std::strlen(field);
    while (std::getline(in, line))
        if (line.compare(0, n, field) == 0) return std::stol(line.substr(n + 1));
    return -1;
}

void ResetPeak() {
    // Writing 5 to clear_refs resets VmHWM to the current resident size.
    std::ofstream("/proc/self/clear_refs") << "5";
}

double MiB(long kib) {
    return static_cast<double>(kib) / 1024.0;
}

struct Window {
    CMainDialog dlg;
    int messages = 0;
    Window() {
        SetMessageBoxHook([this](QWidget*, const QString&, const QString&, unsigned) { return ++messages, kIdOk; });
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

void BM_PlainRead(benchmark::State& state) {
    const std::string path = BenchFile();
    for (auto _ : state) {
        const int fd = ::open(path.c_str(), O_RDONLY);
        struct stat st {};
        ::fstat(fd, &st);
        std::unique_ptr<std::uint8_t[]> buf(new std::uint8_t[static_cast<std::size_t>(st.st_size)]);
        std::size_t total = 0;
        while (total < static_cast<std::size_t>(st.st_size)) {
            const ssize_t n = ::read(fd, buf.get() + total, static_cast<std::size_t>(st.st_size) - total);
            if (n <= 0) break;
            total += static_cast<std::size_t>(n);
        }
        ::close(fd);
        benchmark::DoNotOptimize(buf.get());
        if (total != kFileSize) state.SkipWithError("short read");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileSize));
}

void BM_LoadAndPaintFirstPage(benchmark::State& state) {
    const std::string path = BenchFile();
    Window w;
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
        base = MiB(StatusKiB("VmRSS:"));
        ResetPeak();
        w.Load(path);
        first_peak = MiB(StatusKiB("VmHWM:")) - base;
        first_after = MiB(StatusKiB("VmRSS:")) - base;
        ResetPeak();
        w.Load(path);  // over a view that holds the first load
        reload_peak = MiB(StatusKiB("VmHWM:")) - base;
        reload_after = MiB(StatusKiB("VmRSS:")) - base;
    }
    state.counters["file_MiB"] = static_cast<double>(kFileSize >> 20);
    state.counters["base_MiB"] = base;
    state.counters["peak_MiB"] = first_peak;
    state.counters["after_MiB"] = first_after;
    state.counters["reload_peak_MiB"] = reload_peak;
    state.counters["reload_after_MiB"] = reload_after;
}

}  // namespace

BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_LoadAndPaintFirstPage)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PaintFirstPage)->Arg(1 << 10)->Arg(1 << 30)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadPeakMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
