#pragma once
// Helpers shared by the benchmarks: big input files made once under /tmp, the
// whole-file read that is the floor for any load, the process's resident and
// peak memory, and, for the benchmarks that link the widgets (names ending
// in _ui), a main() body that runs the benchmarks inside a QApplication.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#ifdef QT_WIDGETS_LIB
#include <QApplication>
#endif

namespace bench_support {

// Each repetition one run, and the spread of the runs beside the mean and median: a load
// whose time swings from run to run shows it here.
inline void spread_of_runs(benchmark::internal::Benchmark* b, int runs = 9) {
    b->Iterations(1)->Repetitions(runs)->ReportAggregatesOnly(true);
    b->ComputeStatistics(
        "min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });
    b->ComputeStatistics(
        "max", [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); });
}

// `path` holding `size` bytes. A file that already has that size is taken as
// it stands (and is then usually still in the page cache, so the figures
// compare CPU and memory work, not the disk); else its folder is made and
// write(std::FILE*) fills it, returning false on a failed write. Empty when
// the file could not be made.
template <class Write>
std::string file_of_size(const std::string& path, std::uintmax_t size, Write write) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (fs::file_size(path, ec) == size && !ec) return path;
    const fs::path folder = fs::path(path).parent_path();
    if (!folder.empty()) fs::create_directories(folder, ec);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return {};
    const bool written = write(f);
    const bool closed = std::fclose(f) == 0;
    return written && closed && fs::file_size(path, ec) == size && !ec ? path : std::string{};
}

// Reads from `fd` until `size` bytes are in `buffer`, the end of the file or
// an error; returns how many bytes arrived.
inline std::size_t read_fully(int fd, unsigned char* buffer, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = ::read(fd, buffer + done, size - done);
        if (got <= 0) break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

// A field of /proc/self/status in KiB ("VmRSS:" resident now, "VmHWM:" the
// peak); -1 when the field is missing.
inline long status_kib(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::size_t n = std::strlen(field);
    while (std::getline(in, line))
        if (line.compare(0, n, field) == 0) return std::stol(line.substr(n + 1));
    return -1;
}

// Starts a new peak: writing 5 to clear_refs resets VmHWM to the current
// resident size.
inline void reset_peak_memory() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

inline double mib(long kib) {
    return static_cast<double>(kib) / 1024.0;
}

#ifdef QT_WIDGETS_LIB
// The whole main() of a widget benchmark: off-screen unless a platform was
// chosen, one QApplication for all benchmarks, then the usual run.
inline int run_in_qapplication(int& argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
#endif

}  // namespace bench_support
