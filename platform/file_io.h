// The one file-reading path (whole files, pipes), a read-only memory map, and a save that keeps
// the file's identity with the old or the new bytes recoverable throughout. Plain OS calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/file_buffer.h"

namespace korvane {

enum class ReadStatus {
    ok,
    open_failed,  // missing, unreadable, a folder, or a FIFO/device where streams are not read
    too_large,    // longer than the limit (a stream: more bytes arrived than it allows)
    read_failed,  // a read failed, the memory cannot be had, or the length changed (exact_length)
    abandoned,    // the observer returned false
};
enum class OpenMode { existing, create_if_missing };

// What a read does with input longer than its limit.
enum class OverLimit {
    refuse,  // too_large: a file before any byte is read, a stream once max_size + 1 arrived
    cut,     // the first max_size bytes are the result (a range at the start is all that is wanted)
};

// Called after each piece has arrived with the block, the number of leading bytes now valid and
// the file's whole length; returning false abandons the read. Regular files only.
using ReadObserver =
    std::function<bool(const unsigned char* data, std::size_t available, std::size_t size)>;

struct ReadOptions {
    std::uint64_t max_size = UINT64_MAX;
    // With create_if_missing a path that does not exist is created as an empty regular file at
    // the path itself; a dangling symbolic link is refused (never followed to create its target).
    OpenMode mode = OpenMode::existing;
    // FIFOs, pipes and character devices are read to their end, as far as max_size allows,
    // waiting for a writer as any reader of a pipe does; otherwise they are refused at once
    // (the open never waits), since they have no whole content to show.
    bool streams = false;
    // A regular file whose length changes while it is read fails (read_failed) instead of
    // yielding the bytes that were there.
    bool exact_length = false;
    OverLimit over_limit = OverLimit::refuse;
    ReadObserver observer;
};

struct ReadResult {
    ReadStatus status = ReadStatus::open_failed;
    FileBuffer bytes;  // bytes.size() is the length read; not zero-filled beyond it
    int error = 0;     // the system's error number of a failed open or read, 0 when there is none
    bool shrank = false;  // a block read found the file shorter than when it was opened
};

// Reads the whole file (paths are UTF-8) into one FileBuffer of its length (huge pages for large
// files). A regular file is read by its known length, once; one larger than max_size is refused
// before any allocation. A file that shrinks while it is read yields the bytes that were there.
ReadResult read_whole_file(const std::string& path, const ReadOptions& options);
ReadResult read_whole_file(const std::string& path, std::uint64_t max_size,
                           OpenMode mode = OpenMode::existing);

// The same for the entry `name` of an open folder (`folder_handle` a descriptor on POSIX
// systems), however long the folder's path; never creates. On Windows the entry is read by
// `path`, its whole path text.
ReadResult read_whole_file_at(std::intptr_t folder_handle, const std::string& name,
                              const std::string& path, const ReadOptions& options);

// Reads an open stream (standard input, a pipe) until its end or its limit. The descriptor stays
// open.
ReadResult read_stream(int fd, std::uint64_t max_size, OverLimit over_limit = OverLimit::refuse);

// read_only: the file has no write permission bit at all and SaveOptions::overwrite_read_only
// was not given. Root may write any file, so the bits, not the system's leave, tell that its
// owner meant it to stay as it is.
enum class WriteStatus { ok, open_failed, write_failed, read_only };

struct SaveOptions {
    // Follow a symbolic link at the path to its target (the link stays). Without, a link is
    // refused where the file is opened: every open of the name is no-follow and a new file is
    // renamed over the name itself, so a link planted at any moment is never written through.
    bool follow_links = true;
    // Write a file without write permission bits where this process may (root): the user has
    // confirmed it (the GUI's question, the command line's --force).
    bool overwrite_read_only = false;
};

// How a save reached its file.
enum class SaveMethod {
    none,      // nothing was written
    created,   // a new file: written beside the name, then renamed to it
    replaced,  // a new file that carries everything of the old one was renamed over it
    in_place,  // the old file itself was rewritten (after a synced copy of its content beside it)
};

struct SaveResult {
    WriteStatus status = WriteStatus::open_failed;
    SaveMethod method = SaveMethod::none;
    // A copy of the old content that had to stay because the file may hold neither the old nor
    // the new bytes whole (an in-place write failed and the old bytes could not be put back);
    // empty otherwise.
    std::string kept_copy;
};

// Writes data as the whole new content of path, keeping the file's identity. A new file is
// written to a temporary name beside it, synced and renamed into place. An existing regular file
// is replaced the same way only when the new file can carry everything the old one had: one
// link, the same owner and group, the mode bits (set-id bits included), and every extended
// attribute (POSIX ACLs are among them). Otherwise it is written in place, after a full copy of
// its old content has been written beside it (or, where its folder takes no new file, in the
// temporary folder) and synced; that copy is removed once the new content is on disk, or once
// the old content has been put back after a failure; set-id bits and file capabilities, which
// the kernel clears on such a write, are put back where this process may. A symbolic link is
// followed (the link stays); a dangling one is refused, as is a folder. An existing target that
// is not a regular file (a device) is written in place; a FIFO without a reader is refused at
// once.
// open_failed: the target, its temporary file or its copy cannot be created or opened (no
// folder, a target this process may not write); write_failed: writing or syncing failed;
// read_only: see WriteStatus.
// The temporary file of a save is removed when the process is ended by a signal while it is
// written, and those left by a process killed outright are removed by a later save in the same
// folder (platform/save_temporary.h).
SaveResult save_file_bytes(const std::string& path, const std::uint8_t* data, std::size_t size);
SaveResult save_file_bytes(const std::string& path, const std::uint8_t* data, std::size_t size,
                           const SaveOptions& options);

// The new content of a save given piece by piece instead of in one block: `read` fills `out`
// with the n bytes from `offset` and returns false when it cannot. With `reads_target` the
// pieces come from the file being saved (it was opened from it), so that file is never
// overwritten before every piece has been read: where the save must write in place, the content
// is first written to a temporary file and copied from there.
struct SaveContent {
    std::uint64_t size = 0;
    std::function<bool(std::uint64_t offset, std::uint8_t* out, std::size_t n)> read;
    bool reads_target = false;
};

// save_file_bytes for content given piece by piece; the same identity rules and options.
SaveResult save_file_content(const std::string& path, const SaveContent& content,
                             const SaveOptions& options = {});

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
