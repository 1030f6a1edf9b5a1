// `pe --dump` of every file in a list, in one process: open, read and write the JSON document,
// as pefile reads the same files in one Python process (bench/bench_cli_pe_dump.sh runs both).
// The list: the file named by KORVANE_PE_LIST, one path a line; without it, every PE file of
// Debian's libwine packages.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/cmd_pe_dump.h"
#include "pe/pe_image.h"

namespace {

std::vector<std::string> Files() {
    const char* list = std::getenv("KORVANE_PE_LIST");
    const std::string command = list ? std::string("cat '") + list + "'"
                                     : "dpkg -L libwine:amd64 libwine:i386 2>/dev/null | grep -Ei "
                                       "'\\.(dll|exe|drv|sys|ocx|acm|cpl)$' | sort -u";
    std::vector<std::string> files;
    if (FILE* p = popen(command.c_str(), "r")) {
        char line[4096];
        while (std::fgets(line, sizeof line, p)) {
            std::string path(line);
            while (!path.empty() && (path.back() == '\n' || path.back() == '\r')) path.pop_back();
            if (!path.empty()) files.push_back(path);
        }
        pclose(p);
    }
    return files;
}

void BM_PeDumpEveryFile(benchmark::State& state) {
    static const std::vector<std::string> files = Files();
    if (files.empty()) return state.SkipWithError("no PE files listed");
    std::size_t bytes = 0, dumped = 0;
    for (auto _ : state) {
        bytes = dumped = 0;
        for (const std::string& path : files) {
            korvane::PeImage image;
            if (!image.Open(path) || !image.IsPe()) continue;
            const std::string json = korvane::pe_dump_json(image);
            benchmark::DoNotOptimize(json.data());
            bytes += image.size();
            ++dumped;
        }
    }
    state.counters["files"] = static_cast<double>(dumped);
    // Time per file (the inverse of files per second).
    state.counters["per_file"] = benchmark::Counter(
        static_cast<double>(dumped),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_PeDumpEveryFile)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
