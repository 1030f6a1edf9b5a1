// The hex view's bytes past 4 GiB: saving a one-byte change to a 6 GiB file (goal < 100 ms:
// only the changed range and its journal are written) and Find over 6 GiB with edits in it
// (goal >= 5 GB/s with the file in the page cache): once over a sparse file, whose holes are
// zeros without a read, and once over 6 GiB of real bytes in the page cache.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "hexview/byte_search.h"
#include "hexview/byte_source.h"
#include "hexview/hex_buffer.h"
#include "hexview/hex_save.h"
#include "hexview/table_search.h"

namespace {

using namespace korvane;

constexpr int64_t kGiB = 1024 * 1024 * 1024;
constexpr int64_t kSize = 6 * kGiB;

std::string sparse_file(const char* name, int64_t n) {
    const char* tmp = std::getenv("TMPDIR");
    std::string path = std::string(tmp ? tmp : "/tmp") + "/" + name;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return {};
    const bool ok = ::ftruncate(fd, n) == 0;
    ::close(fd);
    return ok ? path : std::string();
}

void BM_SaveOneByteOf6GiB(benchmark::State& state) {
    const std::string path = sparse_file("korvane-bench-save-6g", kSize + 4096);
    HexBuffer buffer;
    OpenedSource opened = FileSource::Open(path);
    if (!opened.source) {
        state.SkipWithError("no sparse file");
        return;
    }
    buffer.Open(std::move(opened.source));
    int64_t written = 0;
    uint8_t value = 1;
    for (auto _ : state) {
        buffer.ReplaceByte(0x180000000, value++);
        const HexSaveResult r = save_hex_buffer(buffer, path);
        if (r.status != HexSaveStatus::ok || !r.in_place) state.SkipWithError("save failed");
        written += r.bytes_written;
    }
    state.counters["bytes_written"] =
        benchmark::Counter(static_cast<double>(written), benchmark::Counter::kAvgIterations);
    ::unlink(path.c_str());
}
BENCHMARK(BM_SaveOneByteOf6GiB)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_FindIn6GiBWithEdits(benchmark::State& state) {
    const std::string path = sparse_file("korvane-bench-find-6g", kSize);
    HexBuffer buffer;
    OpenedSource opened = FileSource::Open(path);
    if (!opened.source) {
        state.SkipWithError("no sparse file");
        return;
    }
    buffer.Open(std::move(opened.source));
    // A thousand edits spread through the file; the pattern sits near its end.
    for (int64_t i = 0; i < 1000; ++i) buffer.ReplaceByte(i * (kSize / 1000) + 7, 0x11);
    const uint8_t needle[] = {'K', 'V', 'N', 'E', 'E', 'D', 'L', 'E'};
    buffer.ReplaceRange(kSize - 4096, kSize - 4096 + 8, needle, 8);
    const SearchPattern pattern = text_pattern("KVNEEDLE", true);
    for (auto _ : state) {
        int64_t found = kNoMatch;
        find_in_table(buffer.Table(), 0, buffer.Length(), pattern, false, found);
        if (found != kSize - 4096) state.SkipWithError("wrong match");
    }
    state.SetBytesProcessed(state.iterations() * kSize);
    state.counters["pieces"] = static_cast<double>(buffer.Table().PieceCount());
    ::unlink(path.c_str());
}
BENCHMARK(BM_FindIn6GiBWithEdits)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same over bytes that are really there: a 1 GiB file of mixed bytes, written once and then
// in the page cache, shown six times over in one table of 6 GiB, with a thousand edits.
void BM_FindIn6GiBOfCachedDataWithEdits(benchmark::State& state) {
    const std::string path = bench_support::file_of_size(
        "/tmp/korvane-bench/find-1g.bin", static_cast<std::uintmax_t>(kGiB), [](std::FILE* f) {
            std::vector<uint8_t> block(1 << 20);
            for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint8_t>(i * 131 + 7);
            for (int i = 0; i < 1024; ++i)
                if (std::fwrite(block.data(), 1, block.size(), f) != block.size()) return false;
            return true;
        });
    OpenedSource opened = FileSource::Open(path);
    if (!opened.source) {
        state.SkipWithError("no data file");
        return;
    }
    FileSource* source = opened.source.get();
    PieceTable table = PieceTable::Of(Piece{nullptr, source, 0, kGiB});
    for (int i = 1; i < 6; ++i)
        table = table.Replace(table.Length(), table.Length(), Piece{nullptr, source, 0, kGiB});
    static const uint8_t edit = 0x11;
    for (int64_t i = 0; i < 1000; ++i) {
        const int64_t at = i * (kSize / 1000) + 7;
        table = table.Replace(at, at + 1, Piece{&edit, nullptr, 0, 1});
    }
    static const uint8_t needle[] = {'K', 'V', 'N', 'E', 'E', 'D', 'L', 'E'};
    table = table.Replace(kSize - 4096, kSize - 4096 + 8, Piece{needle, nullptr, 0, 8});
    const SearchPattern pattern = text_pattern("KVNEEDLE", true);
    for (auto _ : state) {
        int64_t found = kNoMatch;
        find_in_table(table, 0, table.Length(), pattern, false, found);
        if (found != kSize - 4096) state.SkipWithError("wrong match");
    }
    state.SetBytesProcessed(state.iterations() * kSize);
    state.counters["pieces"] = static_cast<double>(table.PieceCount());
}
BENCHMARK(BM_FindIn6GiBOfCachedDataWithEdits)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
