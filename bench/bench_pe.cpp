// The PE inspector's Load on a 50 MiB PE file (bench/bench_pe_image.h), without windows.
//
//   BM_PeLoad            what Load computes: map the file, check it, build the tree, the entry
//                        fields and the listing of the 20 MiB code section into
//                        korvane::g_listing_text.
//   BM_PeEveryView       the rows of every tree item, as selecting each in turn computes them.
//   BM_PeLoadPeakMemory  peak resident memory during one Load (VmHWM, reset before it) and the
//                        resident memory after it, in MiB, beside the file and listing sizes.
#include <benchmark/benchmark.h>

#include "bench/bench_pe_image.h"
#include "disasm/listing.h"
#include "pe/pe_image.h"
#include "pe/pe_load.h"
#include "pe/pe_tree.h"

namespace {

using bench_support::mib;

bool Load(korvane::PeImage& image, const std::string& path) {
    if (!image.Open(path) || !image.IsPe()) return false;
    const std::vector<korvane::PeTreeRoot> tree = korvane::build_pe_tree(image);
    benchmark::DoNotOptimize(tree.data());
    const korvane::PeEntryFields fields = korvane::describe_entry(image);
    benchmark::DoNotOptimize(fields.first_bytes.data());
    korvane::list_pe_code(image);
    return !korvane::g_listing_text.empty();
}

void BM_PeLoad(benchmark::State& state) {
    const std::string path = bench_pe::File();
    if (path.empty()) return state.SkipWithError("cannot make the PE file");
    for (auto _ : state) {
        korvane::PeImage image;
        if (!Load(image, path)) return state.SkipWithError("load failed");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * bench_pe::kCodeSize);
    state.counters["listing_MiB"] = static_cast<double>(korvane::g_listing_text.size()) / (1 << 20);
}

void BM_PeEveryView(benchmark::State& state) {
    const std::string path = bench_pe::File();
    korvane::PeImage image;
    if (path.empty() || !image.Open(path)) return state.SkipWithError("cannot open the PE file");
    std::size_t rows = 0;
    for (auto _ : state) {
        rows = 0;
        for (const korvane::PeTreeRoot& root : korvane::build_pe_tree(image)) {
            if (auto r = korvane::rows_for_item(image, root.item)) rows += r->size();
            for (const korvane::PeTreeItem& child : root.children)
                if (auto r = korvane::rows_for_item(image, child)) rows += r->size();
        }
    }
    state.counters["rows"] = static_cast<double>(rows);
}

void BM_PeLoadPeakMemory(benchmark::State& state) {
    const std::string path = bench_pe::File();
    if (path.empty()) return state.SkipWithError("cannot make the PE file");
    double peak = 0, after = 0, base = 0;
    for (auto _ : state) {
        std::string().swap(
            korvane::g_listing_text);  // the listing of an earlier run, really released
        base = mib(bench_support::status_kib("VmRSS:"));
        bench_support::reset_peak_memory();
        korvane::PeImage image;
        if (!Load(image, path)) return state.SkipWithError("load failed");
        peak = mib(bench_support::status_kib("VmHWM:")) - base;
        after = mib(bench_support::status_kib("VmRSS:")) - base;
    }
    korvane::PeImage image;
    state.counters["file_MiB"] =
        image.Open(path) ? static_cast<double>(image.size()) / (1 << 20) : 0;
    state.counters["listing_MiB"] = static_cast<double>(korvane::g_listing_text.size()) / (1 << 20);
    state.counters["peak_MiB"] = peak;
    state.counters["after_MiB"] = after;
}

}  // namespace

BENCHMARK(BM_PeLoad)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PeEveryView)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeLoadPeakMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
