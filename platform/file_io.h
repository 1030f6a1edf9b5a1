// Whole-file reading with a size limit, a read-only memory map, and a write that replaces its
// target only once every byte is safely on disk. Plain OS calls, no toolkit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace korvane {

struct FileBytes {
    std::unique_ptr<std::uint8_t[]> data;  // not zero-filled before the read
    std::size_t size = 0;
};

enum class ReadStatus { ok, open_failed, too_large, read_failed };
enum class OpenMode { existing, create_if_missing };

struct ReadResult {
    ReadStatus status = ReadStatus::open_failed;
    FileBytes bytes;
};

// Reads the whole file (paths are UTF-8). A file larger than max_size is refused before any
// allocation. A file that shrinks while it is read yields the bytes that were there. With
// create_if_missing a file that does not exist is created empty (its folder must exist).
ReadResult read_whole_file(const std::string& path, std::uint64_t max_size, OpenMode mode = OpenMode::existing);

enum class WriteStatus { ok, open_failed, write_failed };

// Writes data as the whole new content of path. A regular target is replaced atomically: the
// bytes go to a temporary file beside it, which is flushed to disk and then renamed over the
// target, taking over its permissions; on any failure the target is left as it was and the
// temporary file removed. An existing target that is not a regular file (a device) is written
// in place. open_failed: the target or its temporary file cannot be created (no folder, a
// read-only target); write_failed: writing, flushing or renaming failed.
WriteStatus write_file_atomic(const std::string& path, const std::uint8_t* data, std::size_t size);

// A read-only view of a whole file in memory, for reading large files without a copy.
class MappedFile {
public:
    MappedFile() = default;
    MappedFile(MappedFile&& other) noexcept;
    MappedFile& operator=(MappedFile&& other) noexcept;
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    ~MappedFile();

    bool open(const std::string& path);  // false when missing, unreadable or not mappable
    void close();
    const std::uint8_t* data() const { return m_data; }
    std::size_t size() const { return m_size; }

private:
    const std::uint8_t* m_data = nullptr;
    std::size_t m_size = 0;
    void* m_handle = nullptr;  // the mapping object where the OS has one
};

}  // namespace korvane
