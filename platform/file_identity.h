// What tells one state of a file from another without reading it: its size, its modification
// time and the file system object behind the name. A save compares the state it finds with the
// state at loading, so that it does not overwrite another program's changes unasked.
#pragma once

#include <cstdint>
#include <string>

namespace korvane {

struct FileIdentity {
    bool exists = false;  // false: the name led to nothing (or could not be looked at)
    std::uint64_t size = 0;
    std::int64_t modified_ns = 0;  // modification time, nanoseconds since 1970
    std::uint64_t device = 0;      // device and inode (0 where the system has none)
    std::uint64_t inode = 0;

    bool operator==(const FileIdentity&) const = default;
};

// The identity of what path names now, a symbolic link followed (paths are UTF-8).
FileIdentity file_identity(const std::string& path);

}  // namespace korvane
