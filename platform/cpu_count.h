// How many cores this process may really use: the ones its affinity mask allows (taskset,
// cpusets), and no more than a control group's CPU quota grants. hardware_concurrency() counts
// the machine's cores instead, which starts threads that only wait for one another.
#pragma once

#include <string>

namespace korvane {

// At least 1.
int usable_cores();

// The cores a quota line of cgroup v2 ("cpu.max": "QUOTA PERIOD" or "max PERIOD") grants,
// rounded up; 0 when the line sets no limit or cannot be read.
int cores_of_cpu_quota(const char* line);

// The cores the tightest CPU quota among the process's control groups grants, 0 when none sets
// one. `membership` is the text of /proc/self/cgroup ("ID:CONTROLLERS:PATH" lines), `root` the
// folder the hierarchies are mounted under (/sys/fs/cgroup). A group's quota binds its members
// too, so each group from the process's own up to its hierarchy's root is read: a systemd
// slice or a container's group set below the root limits the process as much as the root's.
// Both hierarchies are read: cgroup v2's cpu.max and cgroup v1's cpu.cfs_quota_us with
// cpu.cfs_period_us (Debian's systemd still runs on v1 where the kernel is booted so).
int cores_of_cgroup_quota(const std::string& root, const std::string& membership);

}  // namespace korvane
