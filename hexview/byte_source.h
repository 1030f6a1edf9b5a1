#pragma once
// Where the hex view's unedited bytes come from. A file is read on demand with positioned reads
// into a small page cache and is never mapped: a file that another process truncates cannot
// turn a read into a signal, it only yields fewer bytes, which the source notices and reports
// (the reads then give zeros where the bytes were). The edits live in the piece table above the
// source and survive whatever happens to the file.
//
// Offsets and lengths are 64-bit throughout. Read() uses the cache and is for the GUI thread;
// ReadDirect() bypasses it and may run on any thread (a search's worker).

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/file_buffer.h"

namespace korvane {

enum class SourceHealth {
    ok,
    shrunk,      // the file is now shorter than when it was opened
    vanished,    // the path no longer names the file that was opened (deleted or replaced)
    read_error,  // a read failed
};

class ByteSource {
public:
    virtual ~ByteSource() = default;
    // The length when the source was opened; it never changes.
    virtual int64_t Size() const = 0;
    // Copies n bytes from offset (offset + n <= Size()) into out; bytes the file no longer
    // holds read as zeros. False when any byte could not be had.
    virtual bool Read(int64_t offset, uint8_t* out, size_t n) = 0;
    virtual bool ReadDirect(int64_t offset, uint8_t* out, size_t n) const = 0;
    virtual SourceHealth Health() const { return SourceHealth::ok; }
    // Looks at the file again (its length, whether the path still names it).
    virtual SourceHealth Check() { return Health(); }
};

// Bytes held in memory (a copy handed to the view, or a block it adopted).
class MemorySource : public ByteSource {
public:
    explicit MemorySource(FileBuffer block, int64_t size)
        : m_block(std::move(block)), m_size(size) {}
    int64_t Size() const override { return m_size; }
    bool Read(int64_t offset, uint8_t* out, size_t n) override {
        return ReadDirect(offset, out, n);
    }
    bool ReadDirect(int64_t offset, uint8_t* out, size_t n) const override;
    const uint8_t* Bytes() const { return m_block.get(); }

private:
    FileBuffer m_block;
    int64_t m_size;
};

enum class OpenSourceStatus { ok, open_failed, read_failed };

struct OpenedSource;

// A regular file or a block device, read through an open descriptor.
class FileSource : public ByteSource {
public:
    // Page size and number of pages of the cache: 4 MiB at most.
    static constexpr int64_t kPageSize = int64_t{64} << 10;
    static constexpr size_t kPages = 64;

    ~FileSource() override;
    // Opens path (UTF-8) for reading; nothing is ever created (a missing file or a dangling
    // link is refused). The source is read-only when the file cannot be opened for writing,
    // when no one has write permission on it, or when it is a block device. FIFOs, folders and
    // character devices are refused.
    static OpenedSource Open(const std::string& path);

    int64_t Size() const override { return m_size; }
    bool Read(int64_t offset, uint8_t* out, size_t n) override;
    bool ReadDirect(int64_t offset, uint8_t* out, size_t n) const override;
    SourceHealth Health() const override { return m_health.load(); }
    SourceHealth Check() override;

    const std::string& Path() const { return m_path; }
    bool ReadOnly() const { return m_read_only; }
    bool IsBlockDevice() const { return m_block_device; }
    int Descriptor() const { return m_fd; }
    // Whether path names the file this source reads (same device and inode).
    bool SameFile(const std::string& path) const;

    // After the file was rewritten in place: the bytes the file held at `offset` when the source
    // was opened are `old`; reads keep giving them, and the cache forgets what it read there.
    void KeepOldBytes(int64_t offset, const std::vector<uint8_t>& old);
    // The file's bytes now, without the kept old bytes and without the cache.
    bool ReadFile(int64_t offset, uint8_t* out, size_t n) const;
    // Whether [offset, offset + n) holds bytes the file no longer has at that place.
    bool HasOldBytesIn(int64_t offset, int64_t n) const;
    // The kept ranges as (offset, length), in order.
    std::vector<std::pair<int64_t, int64_t>> OldRanges() const;

private:
    FileSource() = default;
    bool ReadRaw(int64_t offset, uint8_t* out, size_t n) const;
    void Overlay(int64_t offset, uint8_t* out, size_t n) const;
    const uint8_t* Page(int64_t index);

    std::string m_path;
    int m_fd = -1;
    int64_t m_size = 0;
    uint64_t m_dev = 0, m_ino = 0;
    bool m_read_only = false;
    bool m_block_device = false;
    mutable std::atomic<SourceHealth> m_health{SourceHealth::ok};
    // The cache: page index -> slot, and per slot its page, bytes and last use.
    std::unordered_map<int64_t, size_t> m_slot_of;
    std::vector<int64_t> m_page_of;
    std::vector<uint64_t> m_used;
    std::vector<std::unique_ptr<uint8_t[]>> m_bytes;
    uint64_t m_clock = 0;
    // Old bytes kept after in-place saves, by offset; ranges never overlap.
    mutable std::mutex m_old_lock;
    std::map<int64_t, std::vector<uint8_t>> m_old;
};

struct OpenedSource {
    OpenSourceStatus status = OpenSourceStatus::open_failed;
    std::shared_ptr<FileSource> source;
    int error = 0;
};

}  // namespace korvane
