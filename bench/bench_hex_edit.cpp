// Cost of editing in the hex view's model over a 1 GiB file read on demand.
//
// Every edit is a piece-table change: typing, the Insert key and a paste at the start of 1 GiB
// cost O(log n) of model work and never move the bytes after them. The goal for one keystroke
// near the start of 1 GiB is below 1 microsecond.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "hexview/byte_source.h"
#include "hexview/hex_model.h"

namespace {

using namespace korvane;

constexpr int64_t kKiB = 1024;
constexpr int64_t kGiB = 1024 * 1024 * 1024;

// A sparse file of n bytes under the temporary folder (no bytes written).
std::string sparse_file(int64_t n) {
    const char* tmp = std::getenv("TMPDIR");
    std::string path = std::string(tmp ? tmp : "/tmp") + "/korvane-bench-edit-" + std::to_string(n);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
        if (::ftruncate(fd, n) != 0) path.clear();
        ::close(fd);
    }
    return path;
}

// A model showing n bytes of a file, laid out for a 40-row page.
std::unique_ptr<HexModel> model_with(int64_t n) {
    auto m = std::make_unique<HexModel>();
    OpenedSource opened = FileSource::Open(sparse_file(n));
    if (!opened.source) return nullptr;
    m->OpenSource(std::move(opened.source));
    m->SetClientSize(720, 560);
    m->Layout(7, 14, 560);
    return m;
}

// Two hex digits per byte, the caret walking on through the first rows.
void BM_TypeHexDigit(benchmark::State& state, int64_t n) {
    auto m = model_with(n);
    if (!m) {
        state.SkipWithError("no sparse file");
        return;
    }
    m->SetCaretMode(kCaretHigh);
    m->SetCaret(16);
    const char digits[] = "4d5a9000";
    size_t i = 0;
    for (auto _ : state) {
        m->OnChar(digits[i++ & 7], false);
        if (m->Caret() >= 512) m->SetCaret(16);
    }
    state.counters["pieces"] = static_cast<double>(m->Buffer().Table().PieceCount());
}
BENCHMARK_CAPTURE(BM_TypeHexDigit, 1KiB, kKiB)->Unit(benchmark::kNanosecond);
BENCHMARK_CAPTURE(BM_TypeHexDigit, 1GiB, kGiB)->Unit(benchmark::kNanosecond);

// Typing over bytes scattered through 1 GiB: every keystroke starts a new piece, so the tree
// grows to thousands of pieces while it is measured.
void BM_TypeScattered1GiB(benchmark::State& state) {
    auto m = model_with(kGiB);
    if (!m) {
        state.SkipWithError("no sparse file");
        return;
    }
    m->SetCaretMode(kCaretChar);
    uint64_t x = 12345;
    for (auto _ : state) {
        x = x * 6364136223846793005ull + 1442695040888963407ull;
        m->SetCaret(static_cast<int64_t>((x >> 16) % static_cast<uint64_t>(kGiB)));
        m->OnChar('A', false);
    }
    state.counters["pieces"] = static_cast<double>(m->Buffer().Table().PieceCount());
}
BENCHMARK(BM_TypeScattered1GiB)->Unit(benchmark::kNanosecond);

// The Insert key at byte 0 of 1 GiB, and Delete after it.
void BM_InsertAndDeleteAtStart1GiB(benchmark::State& state) {
    auto m = model_with(kGiB);
    if (!m) {
        state.SkipWithError("no sparse file");
        return;
    }
    for (auto _ : state) {
        m->SetCaret(0);
        m->OnKeyDown(HexKey::insert, false, false);
        m->OnKeyDown(HexKey::del, false, false);
    }
    state.counters["length"] = static_cast<double>(m->GetLength());
}
BENCHMARK(BM_InsertAndDeleteAtStart1GiB)->Unit(benchmark::kNanosecond);

// Paste of 64 KiB at byte 0 of 1 GiB (the copy into the buffer's own block included), and
// its undo.
void BM_Paste64KiBAtStart1GiB(benchmark::State& state) {
    auto m = model_with(kGiB);
    if (!m) {
        state.SkipWithError("no sparse file");
        return;
    }
    const std::vector<uint8_t> clip(64 * kKiB, 0xC3);
    for (auto _ : state) {
        m->SetCaret(0);
        m->SetCaretMode(kCaretHigh);
        m->PasteBytes(clip);
        m->Undo();
    }
    state.counters["length"] = static_cast<double>(m->GetLength());
}
BENCHMARK(BM_Paste64KiBAtStart1GiB)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
