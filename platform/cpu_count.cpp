#include "platform/cpu_count.h"

#include <cstdio>
#include <cstdlib>
#include <thread>

#if defined(__linux__)
#include <sched.h>
#endif

namespace korvane {

int cores_of_cpu_quota(const char* line) {
    if (!line) return 0;
    char* end = nullptr;
    const long long quota = std::strtoll(line, &end, 10);
    if (end == line || quota <= 0) return 0;  // "max": no limit
    const long long period = std::strtoll(end, nullptr, 10);
    if (period <= 0) return 0;
    const long long cores = (quota + period - 1) / period;
    return cores > 4096 ? 4096 : static_cast<int>(cores);
}

int usable_cores() {
    int cores = 0;
#if defined(__linux__)
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0) cores = CPU_COUNT(&set);
    if (std::FILE* f = std::fopen("/sys/fs/cgroup/cpu.max", "r")) {
        char line[64] = {};
        if (std::fgets(line, sizeof line, f)) {
            const int granted = cores_of_cpu_quota(line);
            if (granted > 0 && (cores == 0 || granted < cores)) cores = granted;
        }
        std::fclose(f);
    }
#endif
    if (cores <= 0) cores = static_cast<int>(std::thread::hardware_concurrency());
    return cores > 0 ? cores : 1;
}

}  // namespace korvane
