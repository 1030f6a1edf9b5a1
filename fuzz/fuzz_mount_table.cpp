// The drive list from mount-table text: mount points come from volume labels, which whoever made
// the medium chose. No crash, no read outside the input, and the list keeps its shape.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

#include "platform/drives.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // Odd-length sources count as removable, so both disk types are reached.
    const auto removable = [](const std::string& source) { return source.size() % 2 == 1; };
    const std::vector<korvane::Drive> drives = korvane::drives_from_mount_table(text, removable);
    if (drives.empty() || drives[0].root != "/") std::abort();  // "/" always, first
    std::set<std::string> seen;
    for (const korvane::Drive& d : drives) {
        if (d.root.empty() || d.root[0] != '/') std::abort();
        if (!seen.insert(d.root).second) std::abort();  // each mount point once
        if (d.type == korvane::DriveType::unknown) std::abort();
        if (d.root != "/" && korvane::is_system_mount_point(d.root)) std::abort();
    }
    for (const korvane::MountEntry& m : korvane::parse_mount_table(text))
        (void)korvane::classify_mount(m, removable);
    return 0;
}
