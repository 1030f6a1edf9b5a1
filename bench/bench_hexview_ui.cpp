// Cost of the hex view's paint and of taking a buffer over.
//
// A paint touches only the visible rows, so painting the first page or a page
// in the middle must cost the same for 1 KiB and for 1 GiB of data. Taking a
// 1 GiB buffer over by adoption costs nothing like the copy.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <cstdio>
#include <cstring>
#include <memory>

#include "hexview/ui/CHexView.h"

namespace {

constexpr int64_t kKiB = 1024;
constexpr int64_t kGiB = 1024 * 1024 * 1024;

std::unique_ptr<uint8_t[]> make_block(int64_t n) {
  std::unique_ptr<uint8_t[]> block(new uint8_t[static_cast<size_t>(n)]);
  for (int64_t i = 0; i < n; ++i) block[static_cast<size_t>(i)] = static_cast<uint8_t>(i * 131 + 7);
  return block;
}

// One shown view of a typical main-window size per data size, built once.
CHexView& view_with(int64_t n) {
  static std::unique_ptr<CHexView> small, big;
  std::unique_ptr<CHexView>& slot = n == kGiB ? big : small;
  if (!slot) {
    slot = std::make_unique<CHexView>();
    slot->resize(720, 560);
    slot->show();
    slot->SetData(make_block(n), static_cast<int32_t>(n));
    slot->RenderImage();  // first layout
  }
  return *slot;
}

// A whole paint: the off-screen picture of every visible row, then the blit.
void BM_Paint(benchmark::State& state, int64_t n, bool middle) {
  CHexView& view = view_with(n);
  const int rows = static_cast<int>(n / 16);
  view.Scroll(CHexView::ThumbTrack, middle ? rows / 2 : 0);
  for (auto _ : state) {
    view.Redraw();
    view.viewport()->repaint();
  }
  state.counters["rows"] = view.Model().m_page_lines;
  state.counters["top"] = view.Model().m_top;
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

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
