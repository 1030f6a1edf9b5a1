// Listing folders: the one place where the program asks the system for a folder's entries. The
// PDF walk and the explorer tree both list through it and each decides what an entry's kind
// means for it. A folder is held open while it is used, so that its entries are reached
// relative to it instead of by their whole path text: a tree deeper than the system's path
// limit (4096 bytes on Linux) is still listed completely. The system calls live in the .cpp.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace korvane {

#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

// What an entry is, as far as the entry itself and (for a symbolic link) its target tell.
enum class EntryKind : unsigned char {
    folder,         // a real folder
    file,           // a regular file
    folder_link,    // a symbolic link whose target is a folder
    file_link,      // a symbolic link whose target exists and is not a folder
    dangling_link,  // a symbolic link whose target cannot be reached
    special,        // a FIFO, socket or device: opening or reading it may block or never end
};

struct FolderEntry {
    std::string name;
    EntryKind kind = EntryKind::file;
};

class OpenFolder {
public:
    // Opens a folder by its path (links followed); null when it cannot be opened.
    static std::shared_ptr<const OpenFolder> open(const std::string& path);
    // Opens the subfolder `name` of this folder, never through a symbolic link. Null when it
    // cannot be opened (no access, vanished, replaced by a link, or no descriptor left).
    std::shared_ptr<const OpenFolder> open_child(const std::string& name) const;
    ~OpenFolder();
    OpenFolder(const OpenFolder&) = delete;
    OpenFolder& operator=(const OpenFolder&) = delete;

    // Appends every entry in the order the file system returns them, leaving out "." and "..";
    // hidden entries are entries like any other. Stops early, keeping what it found, when
    // `stop` is set (checked before every entry). False when the folder could not be listed
    // completely (what was found before the failure is kept).
    bool list(std::vector<FolderEntry>& entries, const std::atomic<bool>* stop = nullptr) const;

    // Whether the entry `name` exists (links followed; a dangling link does not exist).
    bool entry_exists(const std::string& name) const;

    // The system's handle of the folder: a descriptor on POSIX systems, unused (-1) on Windows.
    std::intptr_t handle() const { return m_handle; }

private:
#ifdef _WIN32
    // Windows reaches entries by path text; POSIX keeps no path at all, so a deep walk does
    // not hold a copy of its whole path per level.
    OpenFolder(std::string path, std::intptr_t handle)
        : m_path(std::move(path)), m_handle(handle) {}
    std::string m_path;
#else
    explicit OpenFolder(std::intptr_t handle) : m_handle(handle) {}
#endif
    std::intptr_t m_handle;
};

// Opens the folder at `path` and lists it; false (and `entries` as far as it got) when it
// cannot be opened or listed completely.
bool list_folder_entries(const std::string& path, std::vector<FolderEntry>& entries,
                         const std::atomic<bool>* stop = nullptr);

// The listing by path text with the standard library, as Windows uses it; it never throws
// (a name the narrow encoding cannot hold is given in UTF-8 instead).
bool list_folder_by_path(const std::string& path, std::vector<FolderEntry>& entries,
                         const std::atomic<bool>* stop = nullptr);

}  // namespace korvane
