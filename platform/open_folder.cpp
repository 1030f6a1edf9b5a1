#include "platform/open_folder.h"

#include <exception>
#include <filesystem>
#include <system_error>
#include <utility>

#ifndef _WIN32
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#endif

namespace korvane {
namespace {

namespace fs = std::filesystem;

bool stopped(const std::atomic<bool>* stop) {
    return stop && stop->load(std::memory_order_relaxed);
}

// Microsoft's library throws from string() for a name outside the ANSI code page; that must not
// end the walk, and with it the worker thread. Such a name is given in UTF-8 instead (its file
// then cannot be opened by that text and shows an empty row, or is reported as a folder).
std::string name_text(const fs::path& name) noexcept {
    try {
        return name.string();
    } catch (...) {}
    try {
        const auto utf8 = name.u8string();
        return std::string(utf8.begin(), utf8.end());
    } catch (...) {}
    return "?";
}

// A link's kind by its target.
EntryKind link_kind(const fs::directory_entry& entry) {
    std::error_code ec;
    const fs::file_status target = entry.status(ec);
    if (ec || !fs::exists(target)) return EntryKind::dangling_link;
    return fs::is_directory(target) ? EntryKind::folder_link : EntryKind::file_link;
}

EntryKind kind_of(const fs::directory_entry& entry) {
    std::error_code ec;
    const fs::file_status own = entry.symlink_status(ec);
    if (fs::is_directory(own)) return EntryKind::folder;
    if (fs::is_symlink(own)) return link_kind(entry);
    if (ec || fs::is_regular_file(own) || !fs::exists(own)) return EntryKind::file;
    return EntryKind::special;
}

#ifndef _WIN32
EntryKind kind_of_mode(mode_t mode) {
    if (S_ISDIR(mode)) return EntryKind::folder;
    if (S_ISREG(mode)) return EntryKind::file;
    return EntryKind::special;
}

// The kind from the listing's own type byte where the file system gives one; a link's target
// and an untyped entry cost one stat each.
EntryKind kind_of(int folder_fd, const dirent& entry) {
    struct stat info {};
    switch (entry.d_type) {
    case DT_DIR: return EntryKind::folder;
    case DT_REG: return EntryKind::file;
    case DT_LNK: break;
    case DT_UNKNOWN:
        // Vanished since it was listed: a file entry, which its reader then finds missing.
        if (::fstatat(folder_fd, entry.d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
            return EntryKind::file;
        if (!S_ISLNK(info.st_mode)) return kind_of_mode(info.st_mode);
        break;
    default: return EntryKind::special;  // FIFO, socket, character or block device
    }
    if (::fstatat(folder_fd, entry.d_name, &info, 0) != 0) return EntryKind::dangling_link;
    return S_ISDIR(info.st_mode) ? EntryKind::folder_link : EntryKind::file_link;
}
#endif

}  // namespace

bool list_folder_by_path(const std::string& path, std::vector<FolderEntry>& entries,
                         const std::atomic<bool>* stop) try {
    std::error_code ec;
    fs::directory_iterator it(fs::path(path), fs::directory_options::none, ec);
    if (ec) return false;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) return false;
        if (stopped(stop)) return true;
        std::string name = name_text(it->path().filename());
        if (name == "." || name == "..") continue;
        entries.push_back({std::move(name), kind_of(*it)});
    }
    return !ec;
} catch (const std::exception&) {
    return false;  // a path text the system's encoding cannot take: reported as unreadable
}

bool list_folder_entries(const std::string& path, std::vector<FolderEntry>& entries,
                         const std::atomic<bool>* stop) {
    const auto folder = OpenFolder::open(path);
    return folder && folder->list(entries, stop);
}

#ifndef _WIN32

std::shared_ptr<const OpenFolder> OpenFolder::open(const std::string& path) {
    // O_NONBLOCK: a FIFO given by its path is refused (O_DIRECTORY) without waiting for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    return std::shared_ptr<const OpenFolder>(new OpenFolder(fd));
}

std::shared_ptr<const OpenFolder> OpenFolder::open_child(const std::string& name) const {
    const int fd = ::openat(static_cast<int>(m_handle), name.c_str(),
                            O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    return std::shared_ptr<const OpenFolder>(new OpenFolder(fd));
}

OpenFolder::~OpenFolder() {
    if (m_handle >= 0) ::close(static_cast<int>(m_handle));
}

bool OpenFolder::list(std::vector<FolderEntry>& entries, const std::atomic<bool>* stop) const {
    const int folder_fd = static_cast<int>(m_handle);
    // A description of its own: the listing's position is not shared with m_handle.
    const int list_fd = ::openat(folder_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (list_fd < 0) return false;
    DIR* dir = ::fdopendir(list_fd);
    if (!dir) {
        ::close(list_fd);
        return false;
    }
    bool complete = true;
    for (;;) {
        if (stopped(stop)) break;
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (!entry) {
            complete = errno == 0;
            break;
        }
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        entries.push_back({std::string(name), kind_of(folder_fd, *entry)});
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

std::shared_ptr<const OpenFolder> OpenFolder::open_child(const std::string& name) const try {
    std::string child_path = m_path;
    if (!child_path.empty() && child_path.back() != '\\') child_path += '\\';
    child_path += name;
    std::error_code ec;
    if (fs::is_symlink(fs::symlink_status(fs::path(child_path), ec))) return nullptr;
    return open(child_path);
} catch (const std::exception&) {
    return nullptr;
}

OpenFolder::~OpenFolder() = default;

bool OpenFolder::list(std::vector<FolderEntry>& entries, const std::atomic<bool>* stop) const {
    return list_folder_by_path(m_path, entries, stop);
}

bool OpenFolder::entry_exists(const std::string& name) const try {
    std::string full = m_path;
    if (!full.empty() && full.back() != '\\') full += '\\';
    std::error_code ec;
    return fs::exists(fs::path(full + name), ec) && !ec;
} catch (const std::exception&) {
    return false;
}

#endif

}  // namespace korvane
