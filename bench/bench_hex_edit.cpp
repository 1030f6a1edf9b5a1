// Cost of editing a 1 GiB buffer in the hex view's model.
//
// Typing over a byte must not copy the buffer: it costs the same on 1 GiB
// as on 1 KiB. Insert and Paste at the start of 1 GiB move the tail once
// (a memmove of the whole buffer is printed beside them as the floor); the
// first insert into a full block allocates one new block and copies into it
// once.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "hexview/hex_model.h"

namespace {

using namespace korvane;

constexpr int64_t kKiB = 1024;
constexpr int64_t kGiB = 1024 * 1024 * 1024;

std::unique_ptr<uint8_t[]> make_block(int64_t n) {
    std::unique_ptr<uint8_t[]> block(new uint8_t[static_cast<size_t>(n)]);
    std::memset(block.get(), 0x5A, static_cast<size_t>(n));  // pages really present
    return block;
}

// A model holding n bytes, laid out for a 40-row page.
std::unique_ptr<HexModel> model_with(int64_t n) {
    auto m = std::make_unique<HexModel>();
    m->AdoptData(make_block(n), static_cast<int32_t>(n));
    m->SetClientSize(720, 560);
    m->Layout(7, 14, 560);
    return m;
}

// Two hex digits per byte, the caret walking on through the page.
void BM_TypeHexDigit(benchmark::State& state, int64_t n) {
    auto m = model_with(n);
    m->SetCaretMode(kCaretHigh);
    const char digits[] = "4d5a9000";
    size_t i = 0;
    for (auto _ : state) {
        m->OnChar(digits[i++ & 7], false);
        if (m->Caret() >= 512) m->SetCaret(0);
    }
    state.counters["length"] = static_cast<double>(m->GetLength());
}
BENCHMARK_CAPTURE(BM_TypeHexDigit, 1KiB, kKiB)->Unit(benchmark::kNanosecond);
BENCHMARK_CAPTURE(BM_TypeHexDigit, 1GiB, kGiB)->Unit(benchmark::kNanosecond);

// The floor for anything that moves the whole tail of 1 GiB.
void BM_MemmoveFloor1GiB(benchmark::State& state) {
    std::unique_ptr<uint8_t[]> block = make_block(kGiB + 64 * kKiB);
    for (auto _ : state) {
        std::memmove(block.get() + 64 * kKiB, block.get(), static_cast<size_t>(kGiB));
        benchmark::DoNotOptimize(block.get());
    }
    state.SetBytesProcessed(state.iterations() * kGiB);
}
BENCHMARK(BM_MemmoveFloor1GiB)->Unit(benchmark::kMillisecond)->Iterations(5);

// The Insert key at byte 0 of 1 GiB, with room already in the block: one
// move of the tail. The inserted byte is removed again outside the timing.
void BM_InsertKeyAtStart1GiB(benchmark::State& state) {
    auto m = model_with(kGiB);
    m->InsertGap(0, 2);  // the first growth happens here, outside the timing
    m->DeleteRange(0, 2);
    const uint8_t* block = m->Data();
    for (auto _ : state) {
        m->SetCaret(0);
        m->OnKeyDown(HexKey::insert, false, false);
        state.PauseTiming();
        m->DeleteRange(0, 1);
        state.ResumeTiming();
    }
    state.counters["same_block"] = m->Data() == block ? 1 : 0;
    state.SetBytesProcessed(state.iterations() * kGiB);
}
BENCHMARK(BM_InsertKeyAtStart1GiB)->Unit(benchmark::kMillisecond)->Iterations(5);

// The first insert into a full 1 GiB block: one new block, head and tail
// copied into it once.
void BM_InsertKeyGrowing1GiB(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto m = model_with(kGiB);
        state.ResumeTiming();
        m->OnKeyDown(HexKey::insert, false, false);
        state.PauseTiming();
        m.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * kGiB);
}
BENCHMARK(BM_InsertKeyGrowing1GiB)->Unit(benchmark::kMillisecond)->Iterations(3);

// Paste of 64 KiB at byte 0 of 1 GiB, without and over a 64 KiB selection.
void BM_Paste64KiBAtStart1GiB(benchmark::State& state, bool over_selection) {
    auto m = model_with(kGiB);
    m->InsertGap(0, 1);  // room in the block, outside the timing
    m->DeleteRange(0, 1);
    const std::vector<uint8_t> clip(64 * kKiB, 0xC3);
    for (auto _ : state) {
        m->SetCaret(0);
        m->SetCaretMode(kCaretHigh);
        if (over_selection) m->StoreSelection(0, static_cast<int32_t>(64 * kKiB + 1));
        m->PasteBytes(clip);
        state.PauseTiming();
        if (over_selection)
            m->InsertGap(0, 1);  // back to 1 GiB
        else
            m->DeleteRange(0, static_cast<int32_t>(64 * kKiB));
        state.ResumeTiming();
    }
    state.counters["length"] = static_cast<double>(m->GetLength());
    state.SetBytesProcessed(state.iterations() * kGiB);
}
BENCHMARK_CAPTURE(BM_Paste64KiBAtStart1GiB, no_selection, false)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK_CAPTURE(BM_Paste64KiBAtStart1GiB, over_selection, true)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
