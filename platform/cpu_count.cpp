#include "platform/cpu_count.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <thread>

#if defined(__linux__)
#include <sched.h>
#include <sys/stat.h>
#endif

namespace korvane {

namespace {

// The file's first line, empty when it cannot be read.
std::string first_line(const std::string& path) {
    std::string line;
    if (std::FILE* f = std::fopen(path.c_str(), "r")) {
        char text[64] = {};
        if (std::fgets(text, sizeof text, f)) line = text;
        std::fclose(f);
    }
    return line;
}

bool is_folder(const std::string& path) {
#if defined(__linux__)
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
#else
    (void)path;
    return false;
#endif
}

bool lists_cpu_controller(const std::string& controllers) {
    std::istringstream list(controllers);
    for (std::string name; std::getline(list, name, ',');)
        if (name == "cpu") return true;
    return false;
}

// A hierarchy's quota for one group's path: the tightest of the group's and its parents'. The
// group's own folder may be missing where a container mounts its group as the hierarchy's root
// while the path still names it from the host's; the nearest existing parent is then read.
template <typename Read>
int tightest_along(const std::string& mount, std::string path, Read read_quota) {
    if (!is_folder(mount)) return 0;
    int tightest = 0;
    for (;;) {
        while (path.size() > 1 && path.back() == '/') path.pop_back();
        const std::string folder = path == "/" || path.empty() ? mount : mount + path;
        if (is_folder(folder)) {
            const int granted = read_quota(folder);
            if (granted > 0 && (tightest == 0 || granted < tightest)) tightest = granted;
        }
        if (path.empty() || path == "/") break;
        const std::size_t slash = path.rfind('/');
        path.resize(slash == std::string::npos ? 0 : slash);
        if (path.empty()) path = "/";
    }
    return tightest;
}

int cores_of_cfs_quota(const std::string& folder) {
    const std::string quota = first_line(folder + "/cpu.cfs_quota_us");
    const std::string period = first_line(folder + "/cpu.cfs_period_us");
    if (quota.empty() || period.empty()) return 0;
    return cores_of_cpu_quota((quota + " " + period).c_str());
}

}  // namespace

int cores_of_cpu_quota(const char* line) {
    if (!line) return 0;
    char* end = nullptr;
    const long long quota = std::strtoll(line, &end, 10);
    if (end == line || quota <= 0) return 0;  // "max" (v1: -1): no limit
    const long long period = std::strtoll(end, nullptr, 10);
    if (period <= 0) return 0;
    const long long cores = (quota + period - 1) / period;
    return cores > 4096 ? 4096 : static_cast<int>(cores);
}

int cores_of_cgroup_quota(const std::string& root, const std::string& membership) {
    int tightest = 0;
    const auto take = [&tightest](int granted) {
        if (granted > 0 && (tightest == 0 || granted < tightest)) tightest = granted;
    };
    std::istringstream lines(membership);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t first = line.find(':');
        const std::size_t second = first == std::string::npos ? first : line.find(':', first + 1);
        if (second == std::string::npos) continue;
        const std::string controllers = line.substr(first + 1, second - first - 1);
        const std::string path = line.substr(second + 1);
        if (path.empty() || path[0] != '/') continue;
        if (controllers.empty() && line.compare(0, first, "0") == 0) {
            // cgroup v2: one hierarchy at the root, or under "unified" beside v1's.
            for (const char* at : {"", "/unified"})
                take(tightest_along(root + at, path, [](const std::string& folder) {
                    const std::string quota = first_line(folder + "/cpu.max");
                    return quota.empty() ? 0 : cores_of_cpu_quota(quota.c_str());
                }));
        } else if (lists_cpu_controller(controllers)) {
            // cgroup v1: the cpu controller's hierarchy, mounted by its own name or by the
            // list it shares ("cpu,cpuacct").
            std::string mount = root + "/" + controllers;
            if (!is_folder(mount)) mount = root + "/cpu";
            take(tightest_along(mount, path, cores_of_cfs_quota));
        }
    }
    return tightest;
}

int usable_cores() {
    int cores = 0;
#if defined(__linux__)
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0) cores = CPU_COUNT(&set);
    std::string membership;
    if (std::FILE* f = std::fopen("/proc/self/cgroup", "r")) {
        char text[512];
        while (std::fgets(text, sizeof text, f)) membership += text;
        std::fclose(f);
    }
    const int granted = cores_of_cgroup_quota("/sys/fs/cgroup", membership);
    if (granted > 0 && (cores == 0 || granted < cores)) cores = granted;
#endif
    if (cores <= 0) cores = static_cast<int>(std::thread::hardware_concurrency());
    return cores > 0 ? cores : 1;
}

}  // namespace korvane
