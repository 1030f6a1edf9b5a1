// Opening a 6 GiB file in the main window and painting its first page (goal < 100 ms and
// < 100 MB resident): the file is read on demand, so only the page cache's few pages are read.
// The file is sparse, so it costs no disk space and reads from no disk.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QWindow>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/ui/CMainDialog.h"
#include "bench/bench_support.h"
#include "hexview/ui/CHexView.h"

namespace {

constexpr int64_t kSize = (int64_t{6} << 30) + 4096;

std::string sparse_file() {
    const char* tmp = std::getenv("TMPDIR");
    std::string path = std::string(tmp ? tmp : "/tmp") + "/korvane-bench-open-6g";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return {};
    const bool ok = ::ftruncate(fd, kSize) == 0;
    ::close(fd);
    return ok ? path : std::string();
}

void BM_OpenAndFirstPaint6GiB(benchmark::State& state) {
    const std::string path = sparse_file();
    if (path.empty()) {
        state.SkipWithError("no sparse file");
        return;
    }
    CMainDialog dlg;
    dlg.show();
    while (!dlg.windowHandle() || !dlg.windowHandle()->isExposed()) QApplication::processEvents();
    bench_support::reset_peak_memory();
    const long before = bench_support::status_kib("VmRSS:");
    for (auto _ : state) {
        dlg.SetPath(path);
        dlg.LoadFile();
        dlg.HexView().viewport()->repaint();  // the first paint, now
    }
    if (dlg.HexView().GetLength() != kSize) state.SkipWithError("not opened");
    state.counters["rss_MiB"] = bench_support::mib(bench_support::status_kib("VmRSS:"));
    state.counters["peak_MiB"] = bench_support::mib(bench_support::status_kib("VmHWM:"));
    state.counters["rss_growth_MiB"] =
        bench_support::mib(bench_support::status_kib("VmRSS:") - before);
    ::unlink(path.c_str());
}
BENCHMARK(BM_OpenAndFirstPaint6GiB)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

int main(int argc, char** argv) {
    return bench_support::run_in_qapplication(argc, argv);
}
