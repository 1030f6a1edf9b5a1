// Saving a big buffer through save_file_bytes (the main window's Save and the tools' _decode
// writer), against a plain write of the same bytes followed by fsync.
//
//   BM_WriteThenFsync   write the whole buffer into a new file, fsync it: the same durability
//                       with no overlap of writing and writeback
//   BM_SaveNew          save_file_bytes to a name that does not exist yet (new file, rename)
//   BM_SaveReplace      save_file_bytes over an existing file (new file beside it, rename)
//   BM_SaveInPlace      save_file_bytes over a file with a second link: written in place
//                       after a synced backup copy of the old content
//
// The files live under /tmp/korvane-bench-save and are removed afterwards; every save is
// synced to the disk, so the figures include the disk's writeback.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/file_io.h"

namespace {

constexpr std::size_t kSize = std::size_t{256} << 20;
const std::string kFolder = "/tmp/korvane-bench-save";

const std::vector<std::uint8_t>& Bytes() {
    static const std::vector<std::uint8_t> bytes = [] {
        std::vector<std::uint8_t> b(kSize);
        std::uint32_t x = 2463534242u;
        for (auto& v : b) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            v = static_cast<std::uint8_t>(x);
        }
        return b;
    }();
    return bytes;
}

std::string Fresh(const char* name) {
    std::filesystem::create_directories(kFolder);
    const std::string path = kFolder + "/" + name;
    std::filesystem::remove(path);
    return path;
}

void BM_WriteThenFsync(benchmark::State& state) {
    const auto& bytes = Bytes();
    const std::string path = Fresh("plain.bin");
    for (auto _ : state) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        std::size_t done = 0;
        while (fd >= 0 && done < bytes.size()) {
            const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        if (fd < 0 || done != bytes.size() || ::fsync(fd) != 0) state.SkipWithError("write");
        if (fd >= 0) ::close(fd);
    }
    std::filesystem::remove(path);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
}

void Save(benchmark::State& state, const std::string& path) {
    const auto& bytes = Bytes();
    if (korvane::save_file_bytes(path, bytes.data(), bytes.size()).status !=
        korvane::WriteStatus::ok)
        state.SkipWithError("save");
}

void BM_SaveNew(benchmark::State& state) {
    const std::string path = Fresh("new.bin");
    for (auto _ : state) {
        Save(state, path);
        state.PauseTiming();
        std::filesystem::remove(path);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
}

void BM_SaveReplace(benchmark::State& state) {
    const std::string path = Fresh("replace.bin");
    Save(state, path);
    for (auto _ : state) Save(state, path);
    std::filesystem::remove(path);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
}

void BM_SaveInPlace(benchmark::State& state) {
    const std::string path = Fresh("in-place.bin");
    const std::string link = Fresh("in-place-link.bin");
    Save(state, path);
    std::filesystem::create_hard_link(path, link);
    for (auto _ : state) Save(state, path);
    std::filesystem::remove(link);
    std::filesystem::remove(path);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
}

}  // namespace

BENCHMARK(BM_WriteThenFsync)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);
BENCHMARK(BM_SaveNew)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);
BENCHMARK(BM_SaveReplace)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);
BENCHMARK(BM_SaveInPlace)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);
BENCHMARK_MAIN();
