// Cost of the XOR key search on a 100 MiB file of random bytes with a few planted texts: a
// 4-byte text ("http") and a 13-byte one ("This program "), each schedule alone and all five
// together. Goal: under 1 s on one core for all five, i.e. at least 500 MB/s per schedule.
// A 4-byte text determines a double-word key and checks nothing more, so under that schedule
// every offset is a hit: that run measures the reporting of 100 million hits.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "tools/xor_decode.h"
#include "tools/xor_search.h"

namespace {

using namespace korvane;

constexpr std::size_t kSize = std::size_t{100} << 20;

const std::vector<std::uint8_t>& file() {
    static const std::vector<std::uint8_t> bytes = [] {
        std::vector<std::uint8_t> clear(kSize);
        std::mt19937_64 rng(12);
        for (std::size_t i = 0; i < kSize; i += 8) {
            const std::uint64_t v = rng();
            std::memcpy(&clear[i], &v, 8);
        }
        for (std::size_t at = 12345; at + 64 < kSize; at += kSize / 7)
            std::memcpy(&clear[at], "This program http", 17);
        std::vector<std::uint8_t> encoded(kSize);
        decode_xor(clear.data(), encoded.data(), kSize, OperandWidth::byte, 0x5A);
        return encoded;
    }();
    return bytes;
}

// Arguments: text (0 "http", 1 "This program "), schedule (0..4, 5 for all five).
void BM_XorSearch100MiB(benchmark::State& state) {
    static const char* const kTexts[] = {"http", "This program "};
    const std::string text = kTexts[state.range(0)];
    XorSearchOptions options;
    const int which = static_cast<int>(state.range(1));
    for (int s = 0; s < static_cast<int>(kSearchScheduleCount); ++s)
        options.schedules[s] = which == 5 || which == s;
    const std::vector<std::uint8_t>& bytes = file();
    std::size_t hits = 0;
    for (auto _ : state) {
        hits = xor_search(bytes, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()},
                          options, [](const XorSearchHit&) { return true; });
        benchmark::DoNotOptimize(hits);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSize));
    state.counters["hits"] = static_cast<double>(hits);
    state.SetLabel(
        std::string(which == 5 ? "all five" : schedule_name(static_cast<SearchSchedule>(which))) +
        ", \"" + text + "\"");
}
BENCHMARK(BM_XorSearch100MiB)
    ->ArgsProduct({{0, 1}, {0, 1, 2, 3, 4, 5}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
