/*
 * Lists folders, filters their entries by a wildcard pattern and opens subfolders for a walk that
 * does not descend through symbolic links. On POSIX systems an OpenFolder owns a descriptor, and
 * its listing, child opening and existence check all work relative to it. On Windows it carries
 * just the path text, and the same methods go through std::filesystem. Both variants report
 * failure by null or false, and both treat a requested stop as a normal end of the listing.
 */
#include "pdfscan/open_folder.h"

#include <exception>
#include <filesystem>
#include <system_error>
#include <utility>

#ifndef _WIN32
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace korvane {
namespace {

namespace fs = std::filesystem;

// Relaxed order is enough because the flag is merely polled and guards no other data. A null
// pointer means the listing cannot be stopped.
bool stopped(const std::atomic<bool>* stop) { return stop && stop->load(std::memory_order_relaxed); }

// Microsoft's library throws from string() for a name outside the ANSI code page; that must not
// end the walk, and with it the worker thread. Such a name is given in UTF-8 instead (its file
// then cannot be opened by that text and shows an empty row, or is reported as a folder).
std::string name_text(const fs::path& name) noexcept {
    try {
        return name.string();
    } catch (...) {
    }
    try {
        const auto utf8 = name.u8string();
        return std::string(utf8.begin(), utf8.end());
    } catch (...) {
    }
    return "?";
}

#ifndef _WIN32
// The entry's kind for the walk: 0 a file entry, 1 a folder, -1 left out (a link to a folder).
int entry_kind(int folder_fd, const dirent& entry) {
    unsigned char type = entry.d_type;
    struct stat info {};
    // Some file systems leave d_type unset, so the kind is then read without following links. An
    // entry that cannot be examined stays in the listing as a file entry.
    if (type == DT_UNKNOWN) {
        if (::fstatat(folder_fd, entry.d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) return 0;
        type = S_ISDIR(info.st_mode) ? DT_DIR : S_ISLNK(info.st_mode) ? DT_LNK : DT_REG;
    }
    if (type == DT_DIR) return 1;
    // This second look follows the link. A dangling link makes the call fail and is therefore kept
    // as a file entry.
    if (type == DT_LNK && ::fstatat(folder_fd, entry.d_name, &info, 0) == 0 && S_ISDIR(info.st_mode)) return -1;
    return 0;
}
#endif

}  // namespace

// Matches byte by byte and case-sensitively, going back to the latest star on a mismatch. For
// "*ab" against "aab" the star first takes nothing, 'b' then fails against the second 'a', and the
// retry with the star covering one character succeeds.
bool wildcard_match(std::string_view pattern, std::string_view name) {
    // The general loop would demand a dot for "*.*", so a name such as "README" needs this
    // shortcut.
    if (pattern == "*.*" || pattern == "*") return true;  // every entry, dotted or not
    std::size_t p = 0, n = 0, star = std::string_view::npos, resume = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
            ++p, ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = n;
        } else if (star != std::string_view::npos) {
            // Lets the star cover one more character and tries the rest of the pattern again from
            // there.
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    // The name is used up here, so leftover pattern text other than stars means no match: "a*"
    // takes "a", "a?" does not.
    return p == pattern.size();
}

bool list_folder_by_path(const std::string& path, std::string_view pattern,
                         std::vector<FolderEntry>& entries, const std::atomic<bool>* stop) try {
    std::error_code ec;
    fs::directory_iterator it(fs::path(path), fs::directory_options::none, ec);
    if (ec) return false;
    // A failed increment turns the iterator into the end iterator, so the loop stops and the final
    // return reports the error.
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) return false;
        if (stopped(stop)) return true;
        std::string name = name_text(it->path().filename());
        if (name == "." || name == ".." || !wildcard_match(pattern, name)) continue;
        std::error_code type_ec;
        const fs::file_status own = it->symlink_status(type_ec);
        if (fs::is_directory(own)) {
            entries.push_back({std::move(name), true});
        } else if (fs::is_symlink(own)) {
            std::error_code target_ec;
            // The target's kind is asked for only to leave out links to folders. For a dangling
            // link the query fails, and the link is listed as a file entry.
            if (!fs::is_directory(it->status(target_ec))) entries.push_back({std::move(name), false});
        } else {
            entries.push_back({std::move(name), false});
        }
    }
    return !ec;
} catch (const std::exception&) {
    return false;  // a path text the system's encoding cannot take: reported as unreadable
}

#ifndef _WIN32

std::shared_ptr<const OpenFolder> OpenFolder::open(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    // The constructor is private, which rules out std::make_shared. The new object owns the
    // descriptor and closes it in its destructor.
    return std::shared_ptr<const OpenFolder>(new OpenFolder(path, fd));
}

std::shared_ptr<const OpenFolder> OpenFolder::open_child(const std::string& name, std::string child_path) const {
    // O_NOFOLLOW makes the open fail if the name is a symbolic link, even one put in place after
    // the folder was listed.
    const int fd = ::openat(static_cast<int>(m_handle), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return nullptr;
    return std::shared_ptr<const OpenFolder>(new OpenFolder(std::move(child_path), fd));
}

OpenFolder::~OpenFolder() {
    if (m_handle >= 0) ::close(static_cast<int>(m_handle));
}

bool OpenFolder::list(std::string_view pattern, std::vector<FolderEntry>& entries,
                      const std::atomic<bool>* stop) const {
    const int folder_fd = static_cast<int>(m_handle);
    // A description of its own: the listing's position is not shared with m_handle.
    const int list_fd = ::openat(folder_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (list_fd < 0) return false;
    // On success the stream owns list_fd and closedir closes it; on failure the descriptor is
    // still ours to close.
    DIR* dir = ::fdopendir(list_fd);
    if (!dir) {
        ::close(list_fd);
        return false;
    }
    bool complete = true;
    for (;;) {
        if (stopped(stop)) break;
        // readdir returns null both at the end and on an error, and only errno tells them apart.
        // It is cleared each round because entry_kind's calls may have set it.
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (!entry) {
            complete = errno == 0;
            break;
        }
        const std::string_view name = entry->d_name;
        if (name == "." || name == ".." || !wildcard_match(pattern, name)) continue;
        const int kind = entry_kind(folder_fd, *entry);
        // The name is copied because the view points into the dirent, which the next readdir may
        // overwrite.
        if (kind >= 0) entries.push_back({std::string(name), kind == 1});
    }
    ::closedir(dir);
    return complete;
}

bool OpenFolder::entry_exists(const std::string& name) const {
    struct stat info {};
    return ::fstatat(static_cast<int>(m_handle), name.c_str(), &info, 0) == 0;
}

#else

std::shared_ptr<const OpenFolder> OpenFolder::open(const std::string& path) try {
    std::error_code ec;
    if (!fs::is_directory(fs::path(path), ec) || ec) return nullptr;
    return std::shared_ptr<const OpenFolder>(new OpenFolder(path, -1));
} catch (const std::exception&) {
    return nullptr;
}

std::shared_ptr<const OpenFolder> OpenFolder::open_child(const std::string&, std::string child_path) const try {
    std::error_code ec;
    // The check comes first because is_directory in open follows links and would accept a link to
    // a folder.
    if (fs::is_symlink(fs::symlink_status(fs::path(child_path), ec))) return nullptr;
    return open(child_path);
} catch (const std::exception&) {
    return nullptr;
}

OpenFolder::~OpenFolder() = default;

bool OpenFolder::list(std::string_view pattern, std::vector<FolderEntry>& entries,
                      const std::atomic<bool>* stop) const {
    return list_folder_by_path(m_path, pattern, entries, stop);
}

bool OpenFolder::entry_exists(const std::string& name) const try {
    std::string full = m_path;
    // Adds a separator where needed: "C:\data" gets one, "C:\" does not. An empty path stays
    // empty, leaving the name relative to the current folder.
    if (!full.empty() && full.back() != '\\') full += '\\';
    std::error_code ec;
    return fs::exists(fs::path(full + name), ec) && !ec;
} catch (const std::exception&) {
    return false;
}

#endif

}  // namespace korvane
