// Speed of the strings and entropy passes behind the hex view's panels and `korvane-cli strings`
// / `entropy`, over 1 GiB in memory on one core (goal: at least 1 GB/s each). Two kinds of data:
// random bytes (few runs, every byte value) and "PE-like" bytes (code, zeros and text runs).
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "hexview/string_runs.h"
#include "platform/entropy.h"

namespace {

using namespace korvane;

constexpr std::size_t kGiB = std::size_t{1} << 30;

const std::vector<std::uint8_t>& data(int kind) {
    static std::vector<std::uint8_t> random_bytes, pe_like;
    std::vector<std::uint8_t>& d = kind == 0 ? random_bytes : pe_like;
    if (d.empty()) {
        d.resize(kGiB);
        std::mt19937_64 random(kind + 1);
        for (std::size_t i = 0; i < d.size(); i += 8) {
            const std::uint64_t v = random();
            for (int k = 0; k < 8; ++k) d[i + k] = static_cast<std::uint8_t>(v >> (8 * k));
        }
        if (kind == 1) {
            // Every 4 KiB: 1 KiB of zeros, an ASCII run of 40, a UTF-16 run of 20.
            for (std::size_t page = 0; page < d.size(); page += 4096) {
                std::fill_n(d.begin() + static_cast<std::ptrdiff_t>(page), 1024, 0);
                for (int k = 0; k < 40; ++k)
                    d[page + 1100 + k] = static_cast<std::uint8_t>('a' + k % 26);
                for (int k = 0; k < 20; ++k) {
                    d[page + 1200 + 2 * k] = static_cast<std::uint8_t>('A' + k);
                    d[page + 1201 + 2 * k] = 0;
                }
            }
        }
    }
    return d;
}

void BM_Strings(benchmark::State& state) {
    const auto& d = data(static_cast<int>(state.range(0)));
    const auto encoding = state.range(1) == 0 ? StringEncoding::ascii : StringEncoding::utf16le;
    std::size_t runs = 0;
    for (auto _ : state) {
        StringScanner scanner(encoding, 4);
        const StringRunSink count = [&runs](const StringRun&) { ++runs; };
        for (std::size_t at = 0; at < d.size(); at += std::size_t{1} << 20)
            scanner.feed(std::span(d).subspan(at, std::size_t{1} << 20), count);
        scanner.finish(count);
    }
    benchmark::DoNotOptimize(runs);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * d.size()));
    state.SetLabel(std::string(state.range(0) == 0 ? "random " : "pe-like ") +
                   (state.range(1) == 0 ? "ascii" : "utf16le"));
}
BENCHMARK(BM_Strings)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond);

void BM_BlockEntropy(benchmark::State& state) {
    const auto& d = data(0);
    double sum = 0;
    for (auto _ : state) {
        BlockEntropy blocks(static_cast<std::size_t>(state.range(0)));
        const BlockEntropy::Sink add = [&sum](double v) { sum += v; };
        for (std::size_t at = 0; at < d.size(); at += std::size_t{1} << 20)
            blocks.feed(std::span(d).subspan(at, std::size_t{1} << 20), add);
        blocks.finish(add);
    }
    benchmark::DoNotOptimize(sum);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * d.size()));
}
BENCHMARK(BM_BlockEntropy)->Arg(1024)->Arg(65536)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
