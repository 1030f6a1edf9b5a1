// A folder held open while the scan is inside it, so that its entries are reached relative to
// it instead of by their whole path text: a tree deeper than the system's path limit (4096 bytes
// on Linux) is then listed and checked completely. The operating-system calls live in the .cpp.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// One entry of a listing: its name, and whether the walk descends into it. A symbolic link is
// never a folder here (no loops); a link to a folder is not listed at all.
struct FolderEntry {
    std::string name;
    bool is_folder = false;
};

class OpenFolder {
public:
    // Opens a folder by its path; null when it cannot be opened.
    static std::shared_ptr<const OpenFolder> open(const std::string& path);
    // Opens the subfolder `name` of this folder (never through a symbolic link); `child_path`
    // is the path text it carries. Null when it cannot be opened.
    std::shared_ptr<const OpenFolder> open_child(const std::string& name, std::string child_path) const;
    ~OpenFolder();
    OpenFolder(const OpenFolder&) = delete;
    OpenFolder& operator=(const OpenFolder&) = delete;

    // The path text as given, however long.
    const std::string& path() const { return m_path; }

    // Appends the entries matching `pattern` in the order the file system returns them, leaving
    // out "." and "..". Stops early, keeping what it found, when `stop` is set (checked before
    // every entry). False when the folder could not be listed completely.
    bool list(std::string_view pattern, std::vector<FolderEntry>& entries,
              const std::atomic<bool>* stop = nullptr) const;

    // Whether the entry `name` exists (links followed; a dangling link does not exist).
    bool entry_exists(const std::string& name) const;

    // The system's handle of the folder: a descriptor on POSIX systems, unused (-1) on Windows.
    std::intptr_t handle() const { return m_handle; }

private:
    OpenFolder(std::string path, std::intptr_t handle) : m_path(std::move(path)), m_handle(handle) {}

    std::string m_path;
    std::intptr_t m_handle;
};

// "*.*" and "*" match every entry; otherwise "*" and "?" are wildcards.
bool wildcard_match(std::string_view pattern, std::string_view name);

// The listing by path text with the standard library, as Windows uses it; it never throws
// (a name the narrow encoding cannot hold is given in UTF-8 instead).
bool list_folder_by_path(const std::string& path, std::string_view pattern,
                         std::vector<FolderEntry>& entries, const std::atomic<bool>* stop = nullptr);

}  // namespace korvane
