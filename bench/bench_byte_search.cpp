// Speed of the hex view's byte search over 1 GiB on one core, beside glibc's
// memmem on the same data: a 4-byte and a 16-byte pattern that do not occur,
// and a 16-byte pattern with one wildcard. Two kinds of data: random bytes,
// and "dump-like" bytes (half zeros, the rest small values and text), where
// the filter's candidates are common.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "hexview/byte_search.h"

namespace {

using namespace korvane;

constexpr size_t kGiB = size_t{1} << 30;

// The patterns; remove_matches keeps them out of the data.
SearchPattern pattern_of(size_t n, bool one_wildcard) {
    SearchPattern p;
    for (size_t k = 0; k < n; ++k) {
        p.bytes.push_back(static_cast<uint8_t>(k == 0 ? 0x4D : k == n - 1 ? 0xEE : 0x5A + k));
        p.fixed.push_back(1);
    }
    if (one_wildcard) {
        p.bytes[n / 2] = 0;
        p.fixed[n / 2] = 0;
    }
    return p;
}

// Occurrences left by chance are broken up, so every search below runs to the end.
void remove_matches(uint8_t* data) {
    for (size_t n : {4, 16})
        for (bool wildcard : {false, true}) {
            const SearchPattern p = pattern_of(n, wildcard);
            for (int64_t at = find_next(data, kGiB, 0, p); at != kNoMatch;
                 at = find_next(data, kGiB, at, p))
                data[static_cast<size_t>(at)] ^= 0x80;
        }
}

const uint8_t* random_data() {
    static std::unique_ptr<uint8_t[]> block = [] {
        std::unique_ptr<uint8_t[]> b(new uint8_t[kGiB]);
        std::mt19937_64 rng(42);
        for (size_t i = 0; i < kGiB; i += 8) {
            const uint64_t v = rng();
            std::memcpy(b.get() + i, &v, 8);
        }
        remove_matches(b.get());
        return b;
    }();
    return block.get();
}

const uint8_t* dump_data() {
    static std::unique_ptr<uint8_t[]> block = [] {
        std::unique_ptr<uint8_t[]> b(new uint8_t[kGiB]);
        std::mt19937_64 rng(7);
        const char text[] = "kernel32.dll GetProcAddress LoadLibraryA ";
        for (size_t i = 0; i < kGiB; ++i) {
            const uint64_t r = rng() & 0xFF;
            b[i] = r < 128   ? 0
                   : r < 192 ? static_cast<uint8_t>(r & 0x0F)
                             : static_cast<uint8_t>(text[i % (sizeof text - 1)]);
        }
        remove_matches(b.get());
        return b;
    }();
    return block.get();
}

void BM_Search(benchmark::State& state, bool dump, size_t n, bool wildcard) {
    const uint8_t* data = dump ? dump_data() : random_data();
    const SearchPattern p = pattern_of(n, wildcard);
    int64_t found = 0;
    for (auto _ : state) {
        found = find_next(data, kGiB, 0, p);
        benchmark::DoNotOptimize(found);
    }
    state.counters["found"] = static_cast<double>(found);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kGiB));
}

void BM_Memmem(benchmark::State& state, bool dump, size_t n) {
    const uint8_t* data = dump ? dump_data() : random_data();
    const SearchPattern p = pattern_of(n, false);
    const void* found = nullptr;
    for (auto _ : state) {
        found = memmem(data, kGiB, p.bytes.data(), n);
        benchmark::DoNotOptimize(found);
    }
    state.counters["found"] = found ? 1 : -1;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kGiB));
}

BENCHMARK_CAPTURE(BM_Search, random_4_bytes, false, 4, false)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK_CAPTURE(BM_Memmem, random_4_bytes, false, 4)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK_CAPTURE(BM_Search, random_16_bytes, false, 16, false)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK_CAPTURE(BM_Memmem, random_16_bytes, false, 16)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK_CAPTURE(BM_Search, random_16_bytes_one_wildcard, false, 16, true)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK_CAPTURE(BM_Search, dump_4_bytes, true, 4, false)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK_CAPTURE(BM_Memmem, dump_4_bytes, true, 4)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_Search, dump_16_bytes, true, 16, false)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK_CAPTURE(BM_Memmem, dump_16_bytes, true, 16)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_Search, dump_16_bytes_one_wildcard, true, 16, true)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
