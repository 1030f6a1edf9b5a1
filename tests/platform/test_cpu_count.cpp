// The cores a control group's CPU quota grants: read along the process's own group up to its
// hierarchy's root, in cgroup v1 and v2 alike, from a made-up hierarchy in a test folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/cpu_count.h"
#include "tests/platform/temp_folder.h"

namespace korvane {
namespace {

// One made-up machine: the quota files on disk, the text that names the process's groups, and the
// cores the quota should grant, where 0 means that no limit applies.
struct QuotaCase {
    const char* name;
    // Files under the hierarchy root: relative path, then content.
    std::vector<std::pair<std::string, std::string>> files;
    const char* membership;  // /proc/self/cgroup
    // Quota divided by period and rounded up, so 250000 over 100000 gives 3.
    int cores;
};

// The smallest grant on the way from the group to the root wins: with 1 core at "a" and 4 at
// "a/b", a process in "a/b" gets 1. Levels without a limit or without files count for nothing.
TEST(CgroupQuota, TightestQuotaAlongTheProcessGroups) {
    const std::vector<QuotaCase> cases = {
        {"v2 root without limit", {{"cpu.max", "max 100000\n"}}, "0::/\n", 0},
        {"v2 root limit", {{"cpu.max", "200000 100000\n"}}, "0::/\n", 2},
        {"v2 own group below the root",
         {{"cpu.max", "max 100000\n"},
          {"system.slice/cpu.max", "max 100000\n"},
          {"system.slice/job.scope/cpu.max", "150000 100000\n"}},
         "0::/system.slice/job.scope\n",
         2},
        {"v2 parent tighter than the own group",
         {{"a/cpu.max", "100000 100000\n"}, {"a/b/cpu.max", "400000 100000\n"}},
         "0::/a/b\n",
         1},
        {"v2 group named from the host, mounted as the root",
         {{"cpu.max", "300000 100000\n"}},
         "0::/docker/0123abcd\n",
         3},
        {"v1 cpu hierarchy without limit",
         {{"cpu/cpu.cfs_quota_us", "-1\n"}, {"cpu/cpu.cfs_period_us", "100000\n"}},
         "4:memory:/x\n1:cpu:/\n0::/\n",
         0},
        {"v1 own group's quota",
         {{"cpu/cpu.cfs_quota_us", "-1\n"},
          {"cpu/cpu.cfs_period_us", "100000\n"},
          {"cpu/batch/cpu.cfs_quota_us", "250000\n"},
          {"cpu/batch/cpu.cfs_period_us", "100000\n"}},
         "2:cpuacct:/batch\n1:cpu:/batch\n0::/\n",
         3},
        {"v1 shared mount cpu,cpuacct",
         {{"cpu,cpuacct/job/cpu.cfs_quota_us", "50000\n"},
          {"cpu,cpuacct/job/cpu.cfs_period_us", "100000\n"}},
         "3:cpu,cpuacct:/job\n",
         1},
        {"v1 quota of another controller's group ignored",
         {{"cpuacct/job/cpu.cfs_quota_us", "50000\n"},
          {"cpuacct/job/cpu.cfs_period_us", "100000\n"},
          {"cpu/cpu.cfs_quota_us", "-1\n"},
          {"cpu/cpu.cfs_period_us", "100000\n"}},
         "2:cpuacct:/job\n1:cpu:/\n",
         0},
        {"unreadable lines and missing files",
         {{"cpu.max", "garbage\n"}},
         "nonsense\n7:cpu:relative\n0::/gone/away\n",
         0},
    };
    for (const QuotaCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each row and removed at the end of its turn, since a cpu.max left by one
        // row would limit the next.
        TempFolder root;
        for (const auto& [path, content] : c.files) {
            const std::filesystem::path file = root.path() / path;
            // TempFolder::write creates no folders and reports no failure, so without this a
            // nested quota file would be missing and the row would test something else.
            std::filesystem::create_directories(file.parent_path());
            TempFolder::write(file.string(), content);
        }
        EXPECT_EQ(cores_of_cgroup_quota(root.path().string(), c.membership), c.cores);
    }
}

// A started core counts as a whole one, so even 1 in 100000 gives 1. A zero period, a negative
// quota and an empty line all mean no limit, and a huge ratio stops at 4096.
TEST(CgroupQuota, QuotaLineRoundsUp) {
    const std::vector<std::pair<const char*, int>> lines = {
        {"max 100000", 0}, {"150000 100000", 2},     {"100000 100000", 1},
        {"1 100000", 1},   {"100000 0", 0},          {"", 0},
        {"-1 100000", 0},  {"999999999999 1", 4096},
    };
    for (const auto& [line, cores] : lines) EXPECT_EQ(cores_of_cpu_quota(line), cores) << line;
}

}  // namespace
}  // namespace korvane
