// Cost of the XOR decode tool's transforms and texts.
//
// decode_xor (byte, word, double word) and decode_xor_stepping (incrementing, decrementing) over
// 1 GiB in memory, from one buffer into another and in place, beside a plain memcpy of the same
// size (the floor for any pass that reads and writes every byte). Goal: at least 4 GB/s on one
// core, near memory bandwidth. Also the texts a large file turns into: the preview of 100 MiB
// (over 300 MiB of text) and the byte-array declaration of 10 MiB.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "tools/byte_array.h"
#include "tools/decode_preview.h"
#include "tools/xor_decode.h"

namespace {

using namespace korvane;

constexpr std::size_t kBig = std::size_t{1} << 30;

// Touched once, so page faults are not part of the timings.
struct Buffers {
    std::unique_ptr<std::uint8_t[]> in{new std::uint8_t[kBig]};
    std::unique_ptr<std::uint8_t[]> out{new std::uint8_t[kBig]};
    Buffers() {
        std::mt19937_64 rng(12);
        for (std::size_t i = 0; i < kBig; i += 8) {
            const std::uint64_t v = rng();
            std::memcpy(&in[i], &v, 8);
        }
        std::memset(out.get(), 0, kBig);
    }
};

Buffers& buffers() {
    static Buffers b;
    return b;
}

void BM_Memcpy1GiB(benchmark::State& state) {
    Buffers& b = buffers();
    for (auto _ : state) {
        std::memcpy(b.out.get(), b.in.get(), kBig);
        benchmark::DoNotOptimize(b.out.get());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBig));
}
BENCHMARK(BM_Memcpy1GiB)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

// Argument: 0 byte, 1 word, 2 double word, 3 incrementing, 4 decrementing; second: 1 in place.
void BM_Decode1GiB(benchmark::State& state) {
    static const DecodeSchedule kSchedules[] = {
        {DecodeMethod::plain_xor, OperandWidth::byte, 0xC3},
        {DecodeMethod::plain_xor, OperandWidth::word, 0x1234},
        {DecodeMethod::plain_xor, OperandWidth::double_word, 0x11223344},
        {DecodeMethod::incrementing, OperandWidth::byte, 0xFE},
        {DecodeMethod::decrementing, OperandWidth::byte, 0x01},
    };
    static const char* const kNames[] = {"xor byte", "xor word", "xor double word", "incrementing",
                                         "decrementing"};
    const DecodeSchedule& s = kSchedules[state.range(0)];
    const bool in_place = state.range(1) != 0;
    Buffers& b = buffers();
    std::uint8_t* out = in_place ? b.in.get() : b.out.get();
    for (auto _ : state) {
        apply_schedule(s, b.in.get(), out, kBig);
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBig));
    state.SetLabel(std::string(kNames[state.range(0)]) +
                   (in_place ? ", in place" : ", into a second buffer"));
}
BENCHMARK(BM_Decode1GiB)
    ->ArgsProduct({{0, 1, 2, 3, 4}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2);

void BM_Preview100MiB(benchmark::State& state) {
    const std::span<const std::uint8_t> bytes(buffers().in.get(), std::size_t{100} << 20);
    std::size_t chars = 0;
    for (auto _ : state) {
        std::string text = format_preview(bytes);
        chars = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
    state.counters["text_MiB"] = static_cast<double>(chars) / (1 << 20);
}
BENCHMARK(BM_Preview100MiB)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ByteArray10MiB(benchmark::State& state) {
    const std::span<const std::uint8_t> bytes(buffers().in.get(), std::size_t{10} << 20);
    for (auto _ : state) {
        std::string text = format_byte_array(bytes);
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_ByteArray10MiB)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
