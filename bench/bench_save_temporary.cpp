// What looking for leftover temporary files adds to every save: one pass over the target's
// folder (remove_stale_save_temporaries), in folders of many samples, none of them a leftover.
//
//   BM_StaleScan/N   a folder of N files with ordinary names; nothing is removed
//
// The folders live under /tmp/korvane-bench-stale and are removed afterwards.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/save_temporary.h"

namespace {

const std::string kFolder = "/tmp/korvane-bench-stale";

void BM_StaleScan(benchmark::State& state) {
    const std::string folder = kFolder + "/" + std::to_string(state.range(0));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    for (long i = 0; i < state.range(0); ++i)
        std::ofstream(folder + "/sample-" + std::to_string(i) + ".bin");
    for (auto _ : state) {
        if (korvane::remove_stale_save_temporaries(folder) != 0) state.SkipWithError("removed");
    }
    std::filesystem::remove_all(folder);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace

BENCHMARK(BM_StaleScan)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
