// Cost of the hex view's paint and of taking a buffer over.
//
// A paint touches only the visible rows, so painting the first page or a page
// in the middle must cost the same for 1 KiB and for 1 GiB of data. Taking a
// 1 GiB buffer over by adoption costs nothing like the copy.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QWindow>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "bench/bench_support.h"
#include "hexview/ui/CHexView.h"

using namespace korvane;

namespace {

constexpr int64_t kKiB = 1024;
constexpr int64_t kGiB = 1024 * 1024 * 1024;

std::unique_ptr<uint8_t[]> make_block(int64_t n) {
    std::unique_ptr<uint8_t[]> block(new uint8_t[static_cast<size_t>(n)]);
    for (int64_t i = 0; i < n; ++i)
        block[static_cast<size_t>(i)] = static_cast<uint8_t>(i * 131 + 7);
    return block;
}

// Counts the paint events the viewport really receives, so a paint that Qt
// skipped cannot pass for a fast one.
class PaintCounter : public QObject {
public:
    int64_t paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};
PaintCounter& paint_counter() {
    static PaintCounter counter;
    return counter;
}

// One shown view of a typical main-window size per data size, built once.
CHexView& view_with(int64_t n) {
    static std::unique_ptr<CHexView> small, big;
    std::unique_ptr<CHexView>& slot = n == kGiB ? big : small;
    if (!slot) {
        slot = std::make_unique<CHexView>();
        slot->resize(720, 560);
        slot->show();
        while (!slot->windowHandle() || !slot->windowHandle()->isExposed())
            QApplication::processEvents();
        slot->SetData(make_block(n), static_cast<int32_t>(n));
        slot->RenderImage();  // first layout
        slot->viewport()->installEventFilter(&paint_counter());
    }
    return *slot;
}

// A whole paint: the off-screen picture of every visible row, then the blit.
void BM_Paint(benchmark::State& state, int64_t n, bool middle) {
    CHexView& view = view_with(n);
    const int rows = static_cast<int>(n / 16);
    view.Scroll(CHexView::ThumbTrack, middle ? rows / 2 : 0);
    const int64_t paints_before = paint_counter().paints;
    for (auto _ : state) {
        view.Redraw();
        view.viewport()->repaint();
    }
    state.counters["paints_per_iteration"] =
        static_cast<double>(paint_counter().paints - paints_before) /
        static_cast<double>(state.iterations());
    state.counters["rows"] = view.Model().PageLines();
    state.counters["top"] = view.Model().Top();
}
BENCHMARK_CAPTURE(BM_Paint, first_page_1KiB, kKiB, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Paint, first_page_1GiB, kGiB, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Paint, middle_page_1KiB, kKiB, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Paint, middle_page_1GiB, kGiB, true)->Unit(benchmark::kMicrosecond);

// Taking 1 GiB over: a copy of the caller's block, or adopting it.
void BM_SetDataCopy1GiB(benchmark::State& state) {
    static std::unique_ptr<uint8_t[]> source = make_block(kGiB);
    CHexView view;
    for (auto _ : state) {
        benchmark::DoNotOptimize(view.SetData(source.get(), static_cast<int32_t>(kGiB)));
    }
    state.SetBytesProcessed(state.iterations() * kGiB);
}
BENCHMARK(BM_SetDataCopy1GiB)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_SetDataAdopt1GiB(benchmark::State& state) {
    CHexView view;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<uint8_t[]> block(new uint8_t[static_cast<size_t>(kGiB)]);
        std::memset(block.get(), 0x5A, static_cast<size_t>(kGiB));  // pages really present
        view.SetData(nullptr, 0);  // release the previous block outside the timing
        state.ResumeTiming();
        benchmark::DoNotOptimize(view.SetData(std::move(block), static_cast<int32_t>(kGiB)));
    }
}
BENCHMARK(BM_SetDataAdopt1GiB)->Unit(benchmark::kMicrosecond)->Iterations(5);

// Reading a 1 GiB file (from the page cache) into a fresh block, alone and
// followed by handing it to the view and painting the first page: the view's
// share of a load is the difference.
constexpr const char* kBigFileName = "/tmp/korvane_bench_hexview_1GiB.bin";

const std::string& big_file() {
    static const std::string path =
        bench_support::file_of_size(kBigFileName, kGiB, [](std::FILE* f) {
            std::unique_ptr<uint8_t[]> chunk = make_block(64 << 20);
            bool ok = true;
            for (int i = 0; i < 16 && ok; ++i)
                ok = std::fwrite(chunk.get(), 1, 64 << 20, f) == (64u << 20);
            return ok;
        });
    return path;
}

std::unique_ptr<uint8_t[]> read_whole(const char* path, int64_t n) {
    std::unique_ptr<uint8_t[]> block(new uint8_t[static_cast<size_t>(n)]);
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return nullptr;
    const size_t got = std::fread(block.get(), 1, static_cast<size_t>(n), f);
    std::fclose(f);
    return got == static_cast<size_t>(n) ? std::move(block) : nullptr;
}

void BM_ReadFile1GiB(benchmark::State& state) {
    const std::string& path = big_file();
    if (path.empty()) return state.SkipWithError("cannot write the test file");
    std::unique_ptr<uint8_t[]> block;
    for (auto _ : state) {
        state.PauseTiming();
        block.reset();  // released outside the timing, as in the view's run below
        state.ResumeTiming();
        block = read_whole(path.c_str(), kGiB);
        benchmark::DoNotOptimize(block.get());
    }
}
BENCHMARK(BM_ReadFile1GiB)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ReadAdoptPaint1GiB(benchmark::State& state) {
    const std::string& path = big_file();
    if (path.empty()) return state.SkipWithError("cannot write the test file");
    CHexView view;
    view.resize(720, 560);
    view.show();
    while (!view.windowHandle() || !view.windowHandle()->isExposed()) QApplication::processEvents();
    for (auto _ : state) {
        state.PauseTiming();
        view.SetData(nullptr, 0);  // the previous load's block goes outside the timing
        state.ResumeTiming();
        view.SetData(read_whole(path.c_str(), kGiB), static_cast<int32_t>(kGiB));
        view.viewport()->repaint();
    }
}
BENCHMARK(BM_ReadAdoptPaint1GiB)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    const int status = bench_support::run_in_qapplication(argc, argv);
    std::remove(kBigFileName);
    return status;
}
