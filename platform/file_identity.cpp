/*
 * Looks up a file's metadata by path and packs it into a FileIdentity, through std::filesystem on
 * Windows and one stat call elsewhere.
 */
#include "platform/file_identity.h"

#ifdef _WIN32
#include <chrono>
#include <filesystem>
#include <system_error>
#else
#include <sys/stat.h>
#endif

namespace korvane {

#ifdef _WIN32

FileIdentity file_identity(const std::string& path) {
    // No inode here: size and time tell the states apart.
    FileIdentity id;
    std::error_code ec;
    // Going through u8string makes the path decode as UTF-8, not in the system's narrow encoding.
    const std::filesystem::path p(std::u8string(path.begin(), path.end()));
    const auto size = std::filesystem::file_size(p, ec);
    if (ec) return id;
    const auto time = std::filesystem::last_write_time(p, ec);
    if (ec) return id;
    // Set only once both lookups succeeded, so every failure returns the same default identity.
    id.exists = true;
    id.size = size;
    id.modified_ns =
        std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count();
    return id;
}

#else

FileIdentity file_identity(const std::string& path) {
    FileIdentity id;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return id;
    id.exists = true;
    id.size = static_cast<std::uint64_t>(st.st_size);
    // Widened before multiplying, so a narrower time_t cannot overflow; 2 s and 5 ns give
    // 2000000005.
    id.modified_ns = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    id.device = static_cast<std::uint64_t>(st.st_dev);
    id.inode = static_cast<std::uint64_t>(st.st_ino);
    return id;
}

#endif

}  // namespace korvane
