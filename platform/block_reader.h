// Reading a file or a stream in fixed-size blocks, for the commands that must not hold their
// input: memory stays at one block whatever the input's size, and each block can be worked on
// as soon as it has arrived. A regular file is read with positioned reads (never mapped, so a
// file that shrinks under the reader ends early instead of raising a signal); pipes, FIFOs and
// devices are read as they come.
//
// Each window the reader hands out may begin with the tail of the window before (as many bytes
// as the caller asks to keep), so that a pattern or an instruction that lies across the border
// of two blocks is seen whole in the second one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/file_io.h"

namespace korvane {

struct BlockReaderOptions {
    // New bytes per window at most (a regular file's block is no larger than the file).
    std::size_t block_size = std::size_t{1} << 20;
    std::size_t max_keep = 4096;  // the most a caller may keep of a window for the next
    std::uint64_t start = 0;      // the first byte wanted (a stream's earlier bytes are dropped)
    std::uint64_t length = UINT64_MAX;  // how many bytes from `start` at most
    bool streams = true;  // FIFOs, pipes and character devices are read; false refuses them
};

class BlockReader {
public:
    BlockReader() = default;
    ~BlockReader();
    BlockReader(const BlockReader&) = delete;
    BlockReader& operator=(const BlockReader&) = delete;

    // Opens a file by its path (UTF-8). A folder, or a stream when streams are refused, fails
    // with ReadStatus::open_failed; error() then says why where the system did.
    ReadStatus open(const std::string& path, const BlockReaderOptions& options);
    // Opens the entry `name` of an open folder (`folder_handle` a descriptor on POSIX systems;
    // on Windows the entry is opened by `path`, its whole path text), never creating it.
    ReadStatus open_at(std::intptr_t folder_handle, const std::string& name,
                       const std::string& path, const BlockReaderOptions& options);
    // Reads from a descriptor that stays the caller's (standard input).
    ReadStatus adopt(int fd, const BlockReaderOptions& options);

    // The next window: the last `keep` bytes of the current one (at most max_keep and at most
    // the current window's size), then the bytes that arrived. A stream's window is handed out
    // as soon as a read has given bytes; a regular file's when the block is full. False at the
    // end of the input (the window is then empty) or after a failed read (status() says which).
    bool next(std::size_t keep = 0);

    const unsigned char* data() const { return m_into ? m_into + (m_offset - m_start) : m_block; }

    // For a regular file, before the first next(): every byte from then on is read straight into
    // `whole` (the input from `start` on; at least the length still to read), and each window
    // lies in it, so that a caller who needs the whole input holds it without a copy. The tail
    // a window keeps costs nothing.
    void read_into(unsigned char* whole, std::size_t capacity);
    std::size_t size() const { return m_size; }
    // The input offset of data()[0] (counted from the input's first byte, not from `start`).
    std::uint64_t offset() const { return m_offset; }
    // Whether nothing follows the current window: its last bytes need no lookahead.
    bool at_end() const { return m_at_end; }

    ReadStatus status() const { return m_status; }
    int error() const { return m_error; }
    // The regular file's length when it was opened; UINT64_MAX for a stream.
    std::uint64_t known_size() const { return m_known_size; }
    bool is_stream() const { return m_stream; }
    // Whether a regular file ended before the length it had when it was opened (another
    // program truncated it meanwhile); the read then ends with ReadStatus::read_failed, since
    // a search over the bytes that were left would report "nothing found" for the whole file.
    bool shrank() const { return m_shrank; }

private:
    ReadStatus begin(int fd, bool owned, const BlockReaderOptions& options);
    // One read into `into`; the bytes it gave, 0 at the end, -1 on failure.
    std::int64_t read_some(unsigned char* into, std::size_t room);
    bool skip_to_start();
    void close();

    int m_fd = -1;
    bool m_owned = false;
    bool m_stream = false;
    unsigned char* m_block = nullptr;
    unsigned char* m_into = nullptr;
    std::uint64_t m_start = 0;  // input offset of m_into[0]
    std::size_t m_capacity = 0;
    std::size_t m_block_size = 0;
    std::size_t m_max_keep = 0;
    std::size_t m_size = 0;
    std::uint64_t m_offset = 0;
    std::uint64_t m_position = 0;  // input offset of the next byte to read
    std::uint64_t m_end = 0;       // input offset after the last byte wanted
    std::uint64_t m_known_size = UINT64_MAX;
    bool m_at_end = false;
    bool m_started = false;
    bool m_shrank = false;
    ReadStatus m_status = ReadStatus::open_failed;
    int m_error = 0;
};

}  // namespace korvane
